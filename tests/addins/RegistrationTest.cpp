/*
 * Registers copies of a test library in the classes root, reads the keys back, removes them and
 * creates objects through them. RegisterComServer registers on true and unregisters on false, and
 * answers -1 for success and 0 for failure. IsTypeLibRegistered answers 1 or 0 for a file with a
 * type library and -1 for one without, so -1 means different things in the two calls. Creating an
 * object needs a registration first, since the class's keys name the file it may come from.
 */
#include "AddinTestSupport.h"

#include "platform/components/Components.h"
#include "platform/registry/cRegistry.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using RegistrationTest = AddinTest;

const QString kRecorder = QString::fromLatin1(kRecorderGuid);
const QString kCounter = QString::fromLatin1(kCounterGuid);

// The text in below brings its own leading backslash; without it the result is the class's key
// itself.
QString clsid(const QString& guid, const QString& below = QString())
{
    return QStringLiteral("CLSID\\") + guid + below;
}

TEST_F(RegistrationTest, RegisteringWritesEveryClassKeyAndTheTypeLibraryVersion)
{
    const QString file = copyComponent(QStringLiteral("addins/tools/test.so"));
    EXPECT_EQ(IsTypeLibRegistered(file), 0);
    EXPECT_EQ(RegisterComServer(file, true), -1);
    EXPECT_EQ(IsTypeLibRegistered(file), 1);

    // Minor version 10 is "a" in the type library's key and 10 in the class's VERSION.
    EXPECT_EQ(ClassesRootText(QStringLiteral("TypeLib\\") + kTestLibGuid + QStringLiteral("\\1.a")),
        QStringLiteral("Ostrel test components"));
    EXPECT_EQ(ClassesRootText(clsid(kRecorder, QStringLiteral("\\VERSION"))), QStringLiteral("1.10"));
    EXPECT_EQ(ClassesRootText(clsid(kCounter, QStringLiteral("\\VERSION"))), QStringLiteral("2.0"));

    // An empty value name reads the key's unnamed default value; only the ThreadingModel row asks
    // for a named one.
    const struct
    {
        QString section;
        QString value;
        QString expected;
    } keys[] = {
        { clsid(kRecorder), QString(), QStringLiteral("OstrelTest.Recorder") },
        { clsid(kRecorder, QStringLiteral("\\InprocServer32")), QString(), QFileInfo(file).absoluteFilePath() },
        { clsid(kRecorder, QStringLiteral("\\InprocServer32")), QStringLiteral("ThreadingModel"),
            QStringLiteral("Apartment") },
        { clsid(kRecorder, QStringLiteral("\\ProgID")), QString(), QStringLiteral("OstrelTest.Recorder") },
        { clsid(kRecorder, QStringLiteral("\\TypeLib")), QString(), QString::fromLatin1(kTestLibGuid) },
        { QStringLiteral("OstrelTest.Recorder"), QString(), QStringLiteral("OstrelTest.Recorder") },
        { QStringLiteral("OstrelTest.Counter\\Clsid"), QString(), kCounter },
    };
    for (const auto& key : keys)
        EXPECT_EQ(ClassesRootText(key.section, key.value), key.expected) << key.section.toStdString();

    // The sub-keys of a class stand in the order they were written.
    cRegistry registry;
    registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
    registry.setSectionKey(clsid(kRecorder));
    QStringList names;
    int count = 0;
    registry.EnumerateSections(names, count);
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("Implemented Categories"), QStringLiteral("InprocServer32"),
            QStringLiteral("ProgID"), QStringLiteral("Programmable"), QStringLiteral("TypeLib"),
            QStringLiteral("VERSION") }));
    // names still holds the six sub-keys of the first call, so the single entry expected here also
    // shows that EnumerateSections replaces the list and does not append.
    registry.setSectionKey(clsid(kRecorder, QStringLiteral("\\Implemented Categories")));
    registry.EnumerateSections(names, count);
    EXPECT_EQ(names, QStringList { QStringLiteral("{40FC6ED5-2438-11CF-A3DB-080036F12502}") });

    EXPECT_EQ(RegisterComServer(file, true), -1); // the same values once more
    // Registering twice adds no second layer: one unregistration clears it. The file then answers
    // 0 and not -1, because it still has a type library.
    EXPECT_EQ(RegisterComServer(file, false), -1);
    EXPECT_EQ(IsTypeLibRegistered(file), 0);
    EXPECT_FALSE(ClassesRootKeyExists(clsid(kRecorder)));
    EXPECT_FALSE(ClassesRootKeyExists(QStringLiteral("OstrelTest.Counter")));
}

TEST_F(RegistrationTest, UnregisteringStopsAtTheFirstKeyThatIsMissing)
{
    const QString file = copyComponent(QStringLiteral("addins/tools/test.so"));
    EXPECT_EQ(RegisterComServer(file, false), 0); // never registered: the first deletion fails

    ASSERT_EQ(RegisterComServer(file, true), -1);
    cRegistry registry;
    registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
    // Programmable lies in the middle of the removal order, so its absence leaves keys to check on
    // both sides of the gap.
    registry.setSectionKey(clsid(kRecorder, QStringLiteral("\\Programmable")));
    registry.DeleteKey();

    EXPECT_EQ(RegisterComServer(file, false), 0);
    // Deleted before the missing key: the program id, VERSION and TypeLib; kept from it on.
    EXPECT_FALSE(ClassesRootKeyExists(QStringLiteral("OstrelTest.Recorder")));
    EXPECT_FALSE(ClassesRootKeyExists(clsid(kRecorder, QStringLiteral("\\VERSION"))));
    EXPECT_FALSE(ClassesRootKeyExists(clsid(kRecorder, QStringLiteral("\\TypeLib"))));
    // ProgID and InprocServer32 were written before Programmable, VERSION and TypeLib after it.
    // Removal goes the other way, so the gap saves the first two. What was already deleted is not
    // restored, and Counter's turn had not come.
    EXPECT_TRUE(ClassesRootKeyExists(clsid(kRecorder, QStringLiteral("\\ProgID"))));
    EXPECT_TRUE(ClassesRootKeyExists(clsid(kRecorder, QStringLiteral("\\InprocServer32"))));
    EXPECT_TRUE(ClassesRootKeyExists(QStringLiteral("OstrelTest.Counter")));
    EXPECT_EQ(IsTypeLibRegistered(file), 1); // the library goes only after the last class
}

TEST_F(RegistrationTest, FilesWithoutTypeLibraryAreRefusedWithoutWriting)
{
    program.writeFile(QStringLiteral("addins/tools/notes.so"), "not a library");
    for (const QString& file : { program.filePath(QStringLiteral("addins/tools/notes.so")),
             program.filePath(QStringLiteral("addins/tools/missing.so")), RecordArgsProgram() }) {
        EXPECT_EQ(IsTypeLibRegistered(file), -1) << file.toStdString();
        EXPECT_EQ(RegisterComServer(file, true), 0) << file.toStdString();
    }
    // Not even an empty root file may appear, so the refusal has to come before the registry is
    // first written.
    EXPECT_FALSE(QFileInfo::exists(registryFolder.filePath(QStringLiteral("classes_root.reg"))));
}

// A type library that lists a class twice, by name or by GUID, is refused: registered, it could never
// be unregistered whole (the second listing's keys are gone when its turn comes).
TEST_F(RegistrationTest, TypeLibrariesListingAClassTwiceAreRefused)
{
    // The first class is fixed as One with {A}; the arguments set the second, so each call decides
    // which field collides, if any.
    const auto meta = [](const char* secondName, const char* secondGuid) {
        return QJsonDocument::fromJson(
            QStringLiteral(R"({"IID": "%1", "MetaData": {"typelib": {
            "guid": "{L}", "name": "Lib", "classes": [{"name": "One", "guid": "{A}"}, {"name": "%2", "guid": "%3"}]}}})")
                .arg(QLatin1String(OSTREL_COMPONENT_FACTORY_IID), QLatin1String(secondName), QLatin1String(secondGuid))
                .toUtf8())
            .object();
    };
    TypeLibrary library;
    QString why;
    EXPECT_TRUE(TypeLibraryFromMetaData(meta("Two", "{B}"), QStringLiteral("/x.so"), library, &why))
        << why.toStdString();
    EXPECT_EQ(library.classes.size(), 2);
    // Each pair repeats just one field of the first class, in the other letter case: one against
    // One, {a} against {A}. Either match alone must cause the refusal, and the comparison has to
    // ignore case.
    for (const auto& [name, guid] : { std::pair { "one", "{B}" }, std::pair { "Two", "{a}" } }) {
        EXPECT_FALSE(TypeLibraryFromMetaData(meta(name, guid), QStringLiteral("/x.so"), library, &why)) << name;
        EXPECT_TRUE(why.contains(QStringLiteral("重复"))) << why.toStdString();
    }
}

TEST_F(RegistrationTest, APathWithChineseCharactersIsStoredWholeAndCreatesItsObjects)
{
    // Folder and file name both hold characters that take two bytes each in GBK, so a length
    // counted in characters would cut the stored path short.
    const QString file = copyComponent(QStringLiteral("addins/图书馆插件/组件库.so"));
    ASSERT_EQ(RegisterComServer(file, true), -1);
    EXPECT_EQ(ClassesRootText(clsid(kCounter, QStringLiteral("\\InprocServer32"))), QFileInfo(file).absoluteFilePath());
    QString why;
    EXPECT_TRUE(CreateComponent(QStringLiteral("OstrelTest.Counter"), file, &why)) << why.toStdString();
    EXPECT_EQ(ComponentCalls(), QStringList { QStringLiteral("create Counter") });
}

TEST_F(RegistrationTest, AnObjectIsCreatedOnlyFromTheFileItsClassIsRegisteredTo)
{
    // Both files are copies of one library and offer the same classes; only the path can tell them
    // apart.
    const QString first = copyComponent(QStringLiteral("addins/one/test.so"));
    const QString second = copyComponent(QStringLiteral("addins/two/test.so"));
    ASSERT_EQ(RegisterComServer(first, true), -1);
    QString why;
    EXPECT_FALSE(CreateComponent(QStringLiteral("OstrelTest.Recorder"), second, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(CreateComponent(QStringLiteral("OstrelTest.Nothing"), QString(), &why));
    // The lower-case program id still finds the class registered as OstrelTest.Recorder.
    EXPECT_TRUE(CreateComponent(QStringLiteral("ostreltest.recorder"), first, &why)) << why.toStdString();
}

} // namespace
