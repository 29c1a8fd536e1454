/*
 * Exercises cRegistry against a temporary folder, where the classes root is kept as JSON in
 * classes_root.reg. Separate cRegistry objects share state only through that storage, so the tests
 * write with one object and read with another, or plant and inspect the file directly. Reading
 * something absent yields the object's default, while a refused create, write or delete throws a
 * RegistryError, which errorNumberOf turns into a number to compare. One exception is text given
 * for a DWORD, which is dropped without an error.
 */
#include "platform/registry/cRegistry.h"
#include "support/DiskRoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { SetRegistryFolder(folder.path()); }
    // Runs before the fixture's members are destroyed, so the registry stops pointing at the
    // folder before QTemporaryDir removes it.
    void TearDown() override { SetRegistryFolder(QString()); }

    // Builds a fresh object on each call, so a check made through it sees what was stored and not
    // what an earlier object remembers. Without a value name it addresses the key's default value.
    cRegistry at(const QString& section, const QString& valueName = QString(), qint32 type = cRegistry::REG_SZ)
    {
        cRegistry registry;
        registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
        registry.setSectionKey(section);
        registry.setValueKey(valueName);
        registry.setValueType(type);
        return registry;
    }

    QTemporaryDir folder;
};

// Returns 0 when nothing was thrown, so expecting a number also proves that the operation failed.
// The description is written only on a throw and otherwise keeps its old text. The 64-bit result
// holds codes such as 0x800469A9 as positive numbers, which a signed 32-bit one could not.
qint64 errorNumberOf(const std::function<void()>& operation, QString* description = nullptr)
{
    try {
        operation();
    } catch (const RegistryError& error) {
        if (description)
            *description = error.description;
        EXPECT_TRUE(error.source.endsWith(QStringLiteral(".cRegistry")));
        return error.number;
    }
    return 0;
}

TEST_F(RegistryTest, AnObjectWithoutRootReadsItsDefaultAndCreatesNothing)
{
    cRegistry registry;
    registry.setSectionKey(QStringLiteral("Soft"));
    EXPECT_FALSE(registry.Value().isValid());
    registry.setDefault(QStringLiteral("none"));
    EXPECT_EQ(registry.Value(), QVariant(QStringLiteral("none")));
    EXPECT_FALSE(registry.KeyExists());
    QString description;
    // Unlike reading, creating a key without a root is an error and not a quiet fallback.
    EXPECT_EQ(errorNumberOf([&] { registry.CreateKey(); }, &description), 26001);
    EXPECT_EQ(description, QStringLiteral("Failed to create registry Key: 'Soft"));
}

TEST_F(RegistryTest, ValuesReadBackByTheirStoredType)
{
    qputenv("OSTREL_REGISTRY_TEST", "/opt/tool");
    struct Case
    {
        const char* name;
        qint32 writtenType;
        QVariant written;
        qint32 storedType;
        QVariant read;
    };
    // Written and stored type differ in two rows: a text with a %NAME% reference becomes
    // REG_EXPAND_SZ, and a big-endian DWORD is kept as a plain one. One percent sign, or two with
    // nothing between them, encloses no name and stays REG_SZ.
    const Case cases[] = {
        { "reference", cRegistry::REG_SZ, QStringLiteral("%OSTREL_REGISTRY_TEST%/bin"), cRegistry::REG_EXPAND_SZ,
            QStringLiteral("/opt/tool/bin") },
        { "single percent", cRegistry::REG_SZ, QStringLiteral("100% sure"), cRegistry::REG_SZ,
            QStringLiteral("100% sure") },
        { "adjacent percents", cRegistry::REG_SZ, QStringLiteral("a%%b"), cRegistry::REG_SZ, QStringLiteral("a%%b") },
        { "double-byte", cRegistry::REG_SZ, QStringLiteral("图书馆组件"), cRegistry::REG_SZ, QStringLiteral("图书馆组件") },
        { "big endian", cRegistry::REG_DWORD_BIG_ENDIAN, 16, cRegistry::REG_DWORD, 16 },
        { "binary", cRegistry::REG_BINARY, QByteArray("\x01\x02\x03", 3), cRegistry::REG_BINARY,
            QByteArray("\x01\x02\x03", 3) },
    };
    for (const Case& c : cases) {
        cRegistry writer = at(QStringLiteral("Values"), QString::fromLatin1(c.name), c.writtenType);
        writer.setValue(c.written);
        // The reader changes the letter case of section and value name and passes type 0, so the
        // lookup must ignore case and the type must come from the store.
        cRegistry reader = at(QStringLiteral("values"), QString::fromLatin1(c.name).toUpper(), 0);
        EXPECT_EQ(reader.Value(), c.read) << c.name;
        EXPECT_EQ(reader.ValueType(), c.storedType) << c.name;
    }
    qunsetenv("OSTREL_REGISTRY_TEST");
}

TEST_F(RegistryTest, StoredBytesAreReadByTheirType)
{
    // Values as another writer leaves them: a big-endian DWORD and a multi-string.
    QFile file(folder.filePath(QStringLiteral("classes_root.reg")));
    // The file is written by hand because setValue cannot produce these values: it stores a
    // big-endian DWORD as REG_DWORD and refuses REG_MULTI_SZ.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"name":"","values":[],"keys":[{"name":"Stored","keys":[],"values":[
        {"name":"big","type":5,"data":"AAAAEA=="},
        {"name":"multi","type":7,"data":"YQBiAAA="}]}]})");
    file.close();
    EXPECT_EQ(at(QStringLiteral("Stored"), QStringLiteral("big")).Value(), QVariant(16));
    EXPECT_EQ(at(QStringLiteral("Stored"), QStringLiteral("multi")).Value(), QVariant(QStringLiteral("a%1b%1").arg(QChar(0))));

    // A text is written in GBK with its terminating zero.
    at(QStringLiteral("Stored"), QStringLiteral("text")).setValue(QStringLiteral("书"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The length 3 is needed, as QByteArray would otherwise stop at the zero byte. Three bytes
    // fill one base64 group of four characters without padding.
    EXPECT_TRUE(file.readAll().contains(QByteArray("\xca\xe9\x00", 3).toBase64()));
}

TEST_F(RegistryTest, WritesWithoutAWriterAreRefused)
{
    for (qint32 type : { cRegistry::REG_MULTI_SZ, 0 }) {
        cRegistry registry = at(QStringLiteral("Refused"), QStringLiteral("v"), type);
        EXPECT_EQ(errorNumberOf([&] { registry.setValue(QStringLiteral("x")); }), qint64(0x800469A9)) << type;
    }
    // REG_BINARY does have a writer, but it wants a QByteArray; the wrong kind of value gives a
    // different number from a type without a writer.
    cRegistry binary = at(QStringLiteral("Refused"), QStringLiteral("b"), cRegistry::REG_BINARY);
    EXPECT_EQ(errorNumberOf([&] { binary.setValue(QStringLiteral("not bytes")); }), 26001);
    cRegistry dword = at(QStringLiteral("Refused"), QStringLiteral("d"), cRegistry::REG_DWORD);
    dword.setValue(QStringLiteral("twelve")); // not an integer: nothing written, nothing reported
    EXPECT_FALSE(dword.Value().isValid());
}

TEST_F(RegistryTest, KeysKeepTheirCaseAndRefuseDeletionWhileTheyHaveSubKeys)
{
    // One call also creates the missing parents Soft and Ostrel.
    at(QStringLiteral("Soft\\Ostrel\\Tools")).CreateKey();
    QStringList names;
    int count = -1;
    EXPECT_TRUE(at(QStringLiteral("SOFT")).EnumerateSections(names, count));
    EXPECT_EQ(names, QStringList { QStringLiteral("Ostrel") });
    EXPECT_TRUE(at(QStringLiteral("soft\\ostrel\\tools")).EnumerateSections(names, count));
    EXPECT_EQ(count, 0);

    QString description;
    // Tools still stands below Ostrel, so the deletion is refused; sub-keys have to go first. The
    // message prints the root as a signed 32-bit number, hence the minus sign.
    EXPECT_EQ(errorNumberOf([&] { at(QStringLiteral("Soft\\Ostrel")).DeleteKey(); }, &description), 26001);
    EXPECT_EQ(description, QStringLiteral("Failed to delete registry Key: '-2147483648',Section: 'Soft\\Ostrel"));
    EXPECT_TRUE(at(QStringLiteral("soft\\OSTREL\\tools")).DeleteKey());
    EXPECT_TRUE(at(QStringLiteral("Soft\\Ostrel")).DeleteKey());
    EXPECT_FALSE(at(QStringLiteral("Soft\\Ostrel")).KeyExists());
    EXPECT_EQ(errorNumberOf([&] { at(QStringLiteral("Soft\\Ostrel")).DeleteKey(); }), 26001);

    cRegistry value = at(QStringLiteral("Soft"), QStringLiteral("Name"));
    value.setValue(QStringLiteral("x"));
    EXPECT_TRUE(at(QStringLiteral("Soft")).EnumerateValues(names, count));
    EXPECT_EQ(names, QStringList { QStringLiteral("Name") });
    EXPECT_TRUE(at(QStringLiteral("Soft"), QStringLiteral("NAME")).DeleteValue());
    EXPECT_EQ(errorNumberOf([&] { at(QStringLiteral("Soft"), QStringLiteral("Name")).DeleteValue(); }), 26001);
    // A missing key gives the same number as a missing value, so only the description tells which
    // step failed.
    EXPECT_EQ(errorNumberOf([&] { at(QStringLiteral("Gone"), QStringLiteral("Name")).DeleteValue(); }, &description),
        26001);
    EXPECT_EQ(description, QStringLiteral("Failed to open key '-2147483648',Section: 'Gone' for delete access"));
}

TEST_F(RegistryTest, ADamagedRootFileIsNeverOverwritten)
{
    QFile damaged(folder.filePath(QStringLiteral("classes_root.reg")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not the registry");
    damaged.close();

    cRegistry registry = at(QStringLiteral("Soft"), QStringLiteral("v"));
    registry.setDefault(QStringLiteral("default"));
    EXPECT_EQ(registry.Value(), QVariant(QStringLiteral("default")));
    // A write saves the root file anew; going ahead without having read it would lose whatever it
    // held.
    EXPECT_EQ(errorNumberOf([&] { registry.setValue(QStringLiteral("x")); }), 26001);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), QByteArray("{ not the registry"));
}

// A disk without room for the rewritten root file: the write fails as any refused write does, and the
// values stored before stay readable.
TEST_F(RegistryTest, AWriteTheDiskHasNoRoomForKeepsTheStoredValues)
{
    at(QStringLiteral("Soft"), QStringLiteral("kept")).setValue(QStringLiteral("before"));
    const QString root = folder.filePath(QStringLiteral("classes_root.reg"));
    const qint64 size = QFileInfo(root).size();
    // QFileInfo gives size 0 for a missing file, so this makes sure the later size comparison
    // means something.
    ASSERT_GT(size, 0);
    {
        // Ten bytes above the present size cannot hold the new value: 3000 letters and the
        // terminating zero are 3001 bytes, or 4004 characters in base64. The block ends the
        // limit's lifetime before the checks below.
        DiskRoomLimit room(size + 10);
        ASSERT_TRUE(room.ok());
        EXPECT_EQ(
            errorNumberOf([&] { at(QStringLiteral("Soft"), QStringLiteral("big")).setValue(QString(3000, u'b')); }),
            cRegistry::kErrSetValue);
    }
    EXPECT_EQ(QFileInfo(root).size(), size);
    EXPECT_EQ(at(QStringLiteral("Soft"), QStringLiteral("kept")).Value(), QVariant(QStringLiteral("before")));
    EXPECT_FALSE(at(QStringLiteral("Soft"), QStringLiteral("big")).Value().isValid());
}

TEST_F(RegistryTest, AssociationsAreWrittenUnderBothRoots)
{
    cRegistry registry = at(QString());
    // The spaces around the path must be trimmed before it is quoted, and odc gains its dot in the
    // key name.
    registry.CreateEXEAssociation(QStringLiteral(" /opt/ostrel/bin/tool "), QStringLiteral("Ostrel.Doc"),
        QStringLiteral("Ostrel document"), QStringLiteral("odc"), QString(), true, QString(), false, QString(), false,
        QString(), 0);
    EXPECT_EQ(at(QStringLiteral(".odc")).Value(), QVariant(QStringLiteral("Ostrel.Doc")));
    EXPECT_EQ(at(QStringLiteral("Ostrel.Doc\\shell\\open")).Value(), QVariant(QStringLiteral("&Open")));
    EXPECT_EQ(at(QStringLiteral("Ostrel.Doc\\shell\\print\\command")).Value(),
        QVariant(QStringLiteral("\"/opt/ostrel/bin/tool\" /p \"%1\"")));
    EXPECT_EQ(at(QStringLiteral("Ostrel.Doc\\DefaultIcon")).Value(), QVariant(QStringLiteral("\"/opt/ostrel/bin/tool\",0")));
    // at() sets the classes root, so the root is changed before the first read.
    cRegistry machine = at(QStringLiteral("SOFTWARE\\Classes\\Ostrel.Doc\\shell\\open\\command"));
    machine.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(machine.Value(), QVariant(QStringLiteral("\"/opt/ostrel/bin/tool\" \"%1\"")));

    cRegistry more = at(QString());
    EXPECT_EQ(errorNumberOf([&] {
        more.CreateAdditionalEXEAssociations(QStringLiteral("Ostrel.Doc"), QVariantList { 1, 2, 3, 4 });
    }),
        qint64(0x800469AC));
    // The first three items would form a whole entry, so its absence shows that the count is
    // checked before anything is written.
    EXPECT_FALSE(at(QStringLiteral("Ostrel.Doc\\shell\\1")).KeyExists());
    EXPECT_EQ(errorNumberOf([&] {
        more.CreateAdditionalEXEAssociations(QStringLiteral("No.Class"), QVariantList { 1, 2, 3 });
    }),
        qint64(0x800469AD));
    // Items are taken in threes: the first names the key under shell and the third is its command.
    more.CreateAdditionalEXEAssociations(QStringLiteral("Ostrel.Doc"),
        QVariantList { QStringLiteral("edit"), QStringLiteral("&Edit"), QStringLiteral("tool -e") });
    EXPECT_EQ(at(QStringLiteral("Ostrel.Doc\\shell\\edit\\command")).Value(), QVariant(QStringLiteral("tool -e")));
}

} // namespace
