/*
 * Prepares the surroundings of an add-in test and reads back what the tested code left behind. The
 * state shared by the tests is the global gAddins, the registry folder and a list of component
 * calls kept as a property of the application object, so a QCoreApplication must exist. SetUp
 * resets all three, and TearDown empties gAddins before it lets go of the registry folder.
 */
#include "AddinTestSupport.h"

#include "addins/cAddinsCollection.h"
#include "platform/registry/cRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTest>

QString TestComponentFile()
{
    // The path is a macro that the build has to define.
    return QStringLiteral(OSTREL_TEST_COMPONENT);
}

QString RecordArgsProgram()
{
    return QStringLiteral(OSTREL_RECORD_ARGS);
}

QStringList ComponentCalls()
{
    return qApp->property("componentCalls").toStringList();
}

void ForgetComponentCalls()
{
    qApp->setProperty("componentCalls", QStringList());
}

void AddinTest::SetUp()
{
    // The registry is redirected first, so that everything after it already works on this test's
    // own folder.
    SetRegistryFolder(registryFolder.path());
    gAddins.Clear();
    gAddins.Path.clear();
    gAddins.ConfigFile = QStringLiteral("addin.xml");
    gAddins.MainForm = nullptr;
    ForgetComponentCalls();
    // A test that writes no add-in still finds an existing, empty folder.
    QDir().mkpath(addinsFolder());
}

void AddinTest::TearDown()
{
    gAddins.Clear();
    SetRegistryFolder(QString());
}

QString AddinTest::writeAddin(const QString& folder, const QString& xml, const QString& component) const
{
    const QString addinFolder = addinsFolder() + u'/' + folder;
    program.writeFile(QStringLiteral("addins/") + folder + QStringLiteral("/addin.xml"), xml.toUtf8());
    if (!component.isEmpty())
        copyComponent(QStringLiteral("addins/") + folder + u'/' + component);
    return addinFolder;
}

QString AddinTest::copyComponent(const QString& relativePath) const
{
    const QString target = program.filePath(relativePath);
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy never overwrites, so an earlier copy has to go first; otherwise writing the same
    // add-in twice in one test would fail.
    QFile::remove(target);
    // ASSERT_TRUE cannot stand here, because it returns without a value and this function returns
    // a string.
    EXPECT_TRUE(QFile::copy(TestComponentFile(), target)) << target.toStdString();
    return target;
}

QJsonObject AddinTest::waitForRecord(const QString& file) const
{
    // A guard against a hang, not a pace: a loaded machine may take long to start the helper program.
    if (!QTest::qWaitFor([&file] { return QFileInfo::exists(file); }, 120000)) {
        ADD_FAILURE() << "the helper program wrote no record: " << file.toStdString();
        return {};
    }
    QFile record(file);
    if (!record.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "the helper program's record cannot be read: " << record.errorString().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument read = QJsonDocument::fromJson(record.readAll(), &error);
    // A parse error leaves a null document, so this one check covers broken text as well as valid
    // JSON of another kind, such as an array.
    if (!read.isObject()) {
        ADD_FAILURE() << "the helper program's record is no JSON object: " << error.errorString().toStdString();
        return {};
    }
    return read.object();
}

QString ClassesRootText(const QString& section, const QString& valueName)
{
    cRegistry registry;
    registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
    registry.setSectionKey(section);
    registry.setValueKey(valueName);
    return registry.Value().toString();
}

bool ClassesRootKeyExists(const QString& section)
{
    cRegistry registry;
    registry.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
    registry.setSectionKey(section);
    return registry.KeyExists();
}
