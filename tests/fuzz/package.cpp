// Add-in packages (.qpz) and theme packages (.qtz) as the operator installs them: the input is the
// package, chosen in the add-in manager and in the theme manager and confirmed. Beside it stand an
// installed add-in and an installed theme. A package refused whole writes nothing; one accepted leaves
// exactly the folders of the add-ins or themes it added, each of a new name; nothing installed before
// changes, and nothing is written outside the two folders.
#include "FuzzSupport.h"
#include "ZipFuzzing.h"

#include "addins/cAddinsCollection.h"
#include "addins/cThemesCollection.h"
#include "addins/frmAddinManager.h"
#include "addins/frmThemeManager.h"
#include "shell/AddinFramework.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QByteArray kPresentAddin = R"(<addin id="present" name="已装插件" version="1.0"/>)";
const QByteArray kPresentTheme = R"(<theme id="present" name="已装主题" version="1.0"/>)";

// Every file below a folder with its bytes, so a change of any of them shows.
QStringList contentsBelow(const QString& folder)
{
    QStringList out;
    for (const QString& relative : fuzz::TreeBelow(folder)) {
        const QString path = folder + u'/' + relative;
        out.append(relative + u' ' + QString::fromLatin1(fuzz::ReadFile(path).toHex()));
    }
    return out;
}

QStringList topFolders(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// The top folders the installed items of a kind live in, but the one installed before.
template <typename Item>
QStringList foldersOf(const QList<std::shared_ptr<Item>>& items, QString (*folderOf)(const Item&))
{
    QStringList names;
    for (const auto& item : items) {
        const QString name = QFileInfo(folderOf(*item)).fileName();
        if (name != QLatin1String("present") && name != QLatin1String("qzui.ostrel.sys.present.1"))
            names.append(name);
    }
    names.sort();
    return names;
}

QString addinFolder(const cAddin& addin)
{
    return addin.AddinPath;
}

QString themeFolder(const cTheme& theme)
{
    return QDir::cleanPath(theme.ThemePath);
}

frmAddinManager& addinManager()
{
    static frmAddinManager* window = new frmAddinManager();
    return *window;
}

frmThemeManager& themeManager()
{
    static frmThemeManager* window = new frmThemeManager();
    return *window;
}

// The program folder but for what a package may touch.
QStringList elsewhere()
{
    QStringList tree = fuzz::TreeBelow(fuzz::ProgramFolder());
    tree.removeIf([](const QString& p) {
        return p.startsWith(QLatin1String("addins")) || p.startsWith(QLatin1String("themes"))
            || p.startsWith(QLatin1String("LOG")) || p.startsWith(QLatin1String("registry"));
    });
    return tree;
}

template <typename Item>
void checkInstall(const QString& kind, const QString& folder, const QStringList& presentBefore, const QString& present,
    const QList<std::shared_ptr<Item>>& installed, QString (*folderOf)(const Item&))
{
    FUZZ_CHECK(
        contentsBelow(folder + u'/' + present) == presentBefore, kind + QStringLiteral(": the installed one changed"));
    QStringList added = topFolders(folder);
    added.removeOne(present);
    const QStringList expected = foldersOf(installed, folderOf);
    FUZZ_CHECK(added == expected,
        kind + QStringLiteral(": folders left %1, items added in %2").arg(added.join(u' '), expected.join(u' ')));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString package = fuzz::WriteFile(QStringLiteral("TMP/package.qpz"), QByteArrayView(data, qsizetype(size)));
    if (fuzz::UnpacksTooSlowly(package))
        return 0;
    const QString addins = fuzz::FreshFolder(QStringLiteral("addins"));
    const QString themes = fuzz::FreshFolder(QStringLiteral("themes"));
    fuzz::WriteFile(QStringLiteral("addins/present/addin.xml"), kPresentAddin);
    fuzz::WriteFile(QStringLiteral("themes/qzui.ostrel.sys.present.1/theme.xml"), kPresentTheme);
    gAddins.ConfigFile = QStringLiteral("addin.xml");
    gAddins.LoadAddins(addins);
    gThemes.Module = kThemeModule;
    gThemes.ConfigFile = QStringLiteral("theme.xml");
    gThemes.LoadThemes(themes);
    const QStringList presentAddin = contentsBelow(addins + QStringLiteral("/present"));
    const QStringList presentTheme = contentsBelow(themes + QStringLiteral("/qzui.ostrel.sys.present.1"));
    const QStringList outside = elsewhere();

    fuzz::AnswerFileBoxesWith(package);
    addinManager().button(QStringLiteral("Install"))->trigger();
    checkInstall(QStringLiteral("add-in package"), addins, presentAddin, QStringLiteral("present"), gAddins.Addins(),
        addinFolder);
    themeManager().button(QStringLiteral("Install"))->trigger();
    checkInstall(QStringLiteral("theme package"), themes, presentTheme, QStringLiteral("qzui.ostrel.sys.present.1"),
        gThemes.Themes(), themeFolder);
    FUZZ_CHECK(elsewhere() == outside, QStringLiteral("a package wrote outside the add-ins and themes folders"));

    gAddins.Clear();
    gThemes.Clear();
    fuzz::TakeMessages();
    return 0;
}
