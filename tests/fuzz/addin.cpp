// addin.xml, the definition of an add-in as packages from anywhere bring it: its header, its
// components, start-up and option shortcuts and extension points, read as the program reads them at
// start-up (bLoad) and as the add-in manager reads a header. Its shortcut texts are parsed as a run
// would parse them, never run. A component can only come from inside the add-in's folder, and a
// program a shortcut starts is never handed the database password or the operator's hash.
#include "FuzzSupport.h"

#include "addins/cAddinsCollection.h"
#include "core/FileHelpers.h"
#include "shell/AddinFramework.h"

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

void checkAddin(const cAddin& addin, const QString& folder)
{
    FUZZ_CHECK(addin.AddinPath == folder, addin.AddinPath);
    for (const auto& component : addin.Assemblys())
        FUZZ_CHECK(IsInsideFolder(component->AssemblyFile, folder),
            QStringLiteral("a component outside the add-in: ") + component->AssemblyFile);
    for (const cAddinShortCut& shortcut : addin.AddinInitProcess)
        checkShortcut(shortcut.ShortCut);
    if (addin.AddinOption)
        checkShortcut(addin.AddinOption->ShortCut);
    for (const auto& extension : addin.Extensions()) {
        const QString path = extension->Path();
        FUZZ_CHECK(ExtensionPathLiesUnder(path, path), path);
        const QStringList names = extension->names();
        for (qsizetype i = 0; i < names.size(); ++i) {
            FUZZ_CHECK(ExtensionPathLiesUnder(path, QStringList(names.mid(0, i + 1)).join(u'\\')), path);
            extension->GetChildPathKey(names[i]);
        }
        for (const auto& item : extension->Items())
            checkShortcut(item->GetAttributeValue(QStringLiteral("Shortcut")));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString addins = fuzz::FreshFolder(QStringLiteral("addins"));
    const QString folder = addins + QStringLiteral("/fuzz");
    fuzz::WriteFile(QStringLiteral("addins/fuzz/addin.xml"), QByteArrayView(data, qsizetype(size)));
    QImage(2, 2, QImage::Format_RGB32).save(folder + QStringLiteral("/icon.png"));

    cAddin header;
    if (header.Initialize(folder + QStringLiteral("/addin.xml"), false) == 0)
        checkAddin(header, folder);

    // As the program loads it at start-up.
    gAddins.ConfigFile = QStringLiteral("addin.xml");
    gAddins.LoadAddins(addins);
    for (const auto& addin : gAddins.Addins())
        checkAddin(*addin, folder);
    QList<std::shared_ptr<cExtension>> menus;
    gAddins.GetExtensByPath(QStringLiteral("%frmMain%\\%MainMenu%"), menus);
    gAddins.Clear();
    fuzz::TakeMessages();
    return 0;
}
