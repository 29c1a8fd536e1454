/*
 * Sets up Qt's translation, the file box look and the icon theme, each step guarded so that
 * repeated calls are cheap. Both public functions go through ApplyProgramLook, so the theme name
 * is settled before it is returned.
 */
#include "platform/widgets/ProgramLook.h"
#include "platform/widgets/FileListIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

namespace {

// Full-colour themes with the freedesktop names the program asks for, in order of preference; the
// first is the one scripts/install-deps installs.
const char* const kIconThemes[] = { "gnome", "Adwaita" };

void installQtTranslation()
{
    static bool done = false;
    // Without an application object nothing is marked done, so a later call tries again.
    if (done || !QCoreApplication::instance())
        return;
    done = true;
    // The application owns the translator, which must live as long as it is installed; one that
    // fails to load is deleted at once.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    if (translator->load(
            chinese, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

QString chooseIconTheme()
{
    // Offscreen and minimal desktops search no system folder: add every icons folder there is.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString& dir : system)
        if (!paths.contains(dir))
            paths.append(dir);
    QIcon::setThemeSearchPaths(paths);
    // Preference goes by theme before folder: the first name wins wherever it lies. If none is
    // found, Qt's own theme name stays as it was.
    for (const char* name : kIconThemes) {
        const QString theme = QString::fromLatin1(name);
        for (const QString& dir : paths) {
            if (QDir(dir).exists(theme + QStringLiteral("/index.theme"))) {
                QIcon::setThemeName(theme);
                return theme;
            }
        }
    }
    return QString();
}

QString& chosenTheme()
{
    static QString theme;
    return theme;
}

} // namespace

void ApplyProgramLook()
{
    installQtTranslation();
    InstallFileBoxLook();
    static bool themeChosen = false;
    if (!themeChosen) {
        // Set before the search, so a machine without these themes is searched only once.
        themeChosen = true;
        chosenTheme() = chooseIconTheme();
    }
}

QString ProgramIconTheme()
{
    ApplyProgramLook();
    return chosenTheme();
}
