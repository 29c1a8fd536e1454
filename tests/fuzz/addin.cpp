// addin.xml, the definition of an add-in as packages from anywhere bring it: its header, its
// components, start-up and option shortcuts and extension points, read as the program reads them at
// start-up (bLoad) and as the add-in manager reads a header. Its shortcut texts are parsed as a run
// would parse them, never run. A component can only come from inside the add-in's folder, judged here
// by the paths the file system resolves: a real component library stands inside the folder and beside
// it (in the folder above, in a folder whose name begins with the add-in's, in a file whose name does),
// so that a name leading out of the folder loads one. A program a shortcut starts is never handed the
// database password (the DSN holds one too) or the operator's hash. An extension point lies under a
// path exactly when the path's names begin its own, letter case aside, and the collection hands out
// exactly the points that lie under the path asked for.
#include "FuzzSupport.h"

#include "addins/cAddinsCollection.h"
#include "core/LibDb.h"
#include "shell/AddinFramework.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

namespace {

void checkShortcut(const QString& text)
{
    QString type;
    QString name;
    QVariantList argv;
    if (!gAddins.ParseShortcut(text, type, name, argv))
        return;
    FUZZ_CHECK(!argv.isEmpty() && argv.first().isNull(), text);
    if (type.compare(QLatin1String("Program"), Qt::CaseInsensitive) != 0)
        return;
    for (const QVariant& argument : std::as_const(argv)) {
        const QString value = argument.toString();
        FUZZ_CHECK(!value.contains(fuzz::kSecretDbPassword) && !value.contains(fuzz::kSecretOperatorHash)
                && !argument.canConvert<QObject*>(),
            QStringLiteral("a program is handed a secret: ") + text);
    }
}

// Whether the names of given (separated by backslashes) begin those of own, letter case aside.
bool namesBegin(const QString& own, const QString& given)
{
    const QStringList ownNames = own.split(u'\\');
    const QStringList givenNames = given.split(u'\\');
    if (givenNames.size() > ownNames.size())
        return false;
    for (qsizetype i = 0; i < givenNames.size(); ++i)
        if (ownNames[i].compare(givenNames[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Paths to ask about for an extension point: each beginning of its own path, cut anywhere (a whole
// name or part of one), and the same in other letter case.
QStringList pathsAround(const QString& path)
{
    QStringList paths;
    const qsizetype step = qMax<qsizetype>(1, path.size() / 32);
    for (qsizetype k = 0; k <= path.size(); k += step)
        paths << path.left(k);
    paths << path << path.toUpper() << path.toLower() << path + QStringLiteral("\\x");
    return paths;
}

void checkExtension(const cExtension& extension)
{
    const QString path = extension.Path();
    for (const QString& given : pathsAround(path))
        FUZZ_CHECK(ExtensionPathLiesUnder(path, given) == namesBegin(path, given),
            QStringLiteral("\"%1\" under \"%2\"").arg(path, given));
    const QStringList names = extension.names();
    FUZZ_CHECK(names.join(u'\\') == path, path);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The name after the first place the name stands at, where one follows.
        QString next;
        for (qsizetype j = 0; j + 1 < names.size(); ++j)
            if (names[j].compare(names[i], Qt::CaseInsensitive) == 0) {
                next = names[j + 1];
                break;
            }
        FUZZ_CHECK(extension.GetChildPathKey(names[i]) == next, QStringLiteral("%1 after %2").arg(path, names[i]));
    }
}

// Whether the file system puts a file below a folder.
bool resolvesBelow(const QString& file, const QString& folder)
{
    const QString real = QFileInfo(file).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    return !real.isEmpty() && !realFolder.isEmpty() && real.startsWith(realFolder + u'/');
}

void checkAddin(const cAddin& addin, const QString& folder)
{
    FUZZ_CHECK(addin.AddinPath == folder, addin.AddinPath);
    for (const auto& component : addin.Assemblys())
        FUZZ_CHECK(resolvesBelow(component->AssemblyFile, folder),
            QStringLiteral("a component outside the add-in: ") + component->AssemblyFile);
    for (const cAddinShortCut& shortcut : addin.AddinInitProcess)
        checkShortcut(shortcut.ShortCut);
    if (addin.AddinOption)
        checkShortcut(addin.AddinOption->ShortCut);
    for (const auto& extension : addin.Extensions()) {
        checkExtension(*extension);
        for (const auto& item : extension->Items())
            checkShortcut(item->GetAttributeValue(QStringLiteral("Shortcut")));
    }
}

// The collection hands out, for a path, exactly the loaded points that lie under it.
void checkPointsUnder(const QString& path)
{
    QList<std::shared_ptr<cExtension>> found;
    gAddins.GetExtensByPath(path, found);
    QList<std::shared_ptr<cExtension>> expected;
    for (const auto& addin : gAddins.Addins())
        for (const auto& extension : addin->Extensions())
            if (namesBegin(extension->Path(), path))
                expected << extension;
    FUZZ_CHECK(found == expected,
        QStringLiteral("%1 points under \"%2\", %3 expected").arg(found.size()).arg(path).arg(expected.size()));
}

// The add-ins folder: the add-in's own folder with a component library and an icon, and component
// libraries where a name leading out of it would find one. Made once; each input is written over the
// add-in's addin.xml.
QString prepareFolders()
{
    const QString addins = fuzz::FreshFolder(QStringLiteral("addins"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    fuzz::WriteFile(QStringLiteral("addins/fuzz/icon.png"), png);
    const QByteArray component = fuzz::ReadFile(QStringLiteral(OSTREL_FUZZ_COMPONENT));
    FUZZ_CHECK(!component.isEmpty(), QStringLiteral("no component library at " OSTREL_FUZZ_COMPONENT));
    for (const char* place :
        { "addins/fuzz/test.so", "addins/outside.so", "addins/fuzzy/test.so", "addins/fuzztest.so" })
        fuzz::WriteFile(QString::fromLatin1(place), component);
    // A program started with the DSN gets it without its password.
    gDbName = QStringLiteral("postgresql://lib:%1@dbhost/libdb").arg(fuzz::kSecretDbPassword);
    return addins;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString addins = prepareFolders();
    const QString folder = addins + QStringLiteral("/fuzz");
    fuzz::RewriteFile(folder + QStringLiteral("/addin.xml"), QByteArrayView(data, qsizetype(size)));

    cAddin header;
    if (header.Initialize(folder + QStringLiteral("/addin.xml"), false) == 0)
        checkAddin(header, folder);

    // As the program loads it at start-up.
    gAddins.ConfigFile = QStringLiteral("addin.xml");
    gAddins.LoadAddins(addins);
    QStringList asked { QStringLiteral("%frmMain%\\%MainMenu%") };
    for (const auto& addin : gAddins.Addins()) {
        checkAddin(*addin, folder);
        for (const auto& extension : addin->Extensions())
            if (asked.size() < 16)
                asked += pathsAround(extension->Path()).mid(0, 4);
    }
    for (const QString& path : std::as_const(asked))
        checkPointsUnder(path);
    gAddins.Clear();
    fuzz::TakeMessages();
    return 0;
}
