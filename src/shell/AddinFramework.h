#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// The add-in and theme framework as the main window calls it: the add-in collection (gAddins) and
// the theme collection (gThemes) that the main window's load creates and its unload releases, and
// the framework's hooks. This base class is the framework before any add-in or theme can be
// installed: it finds nothing to load, exactly as empty "addins" and "themes" folders, and its run
// and release steps have nothing to act on. The framework's own folder installs its implementation.
class AddinFramework
{
public:
    virtual ~AddinFramework();

    // gAddins with MainForm, ConfigFile ("addin.xml") and LoadAddins(folder).
    virtual void LoadAddins(QWidget* mainForm, const QString& configFile, const QString& folder);
    virtual void RunAddinInitShortcuts();
    // Runs the add-in command of every extension item under the path of the item type whose id is
    // key; no match runs nothing.
    virtual void RunExtensionShortcut(const QString& path, const QString& itemType, const QString& key);
    virtual void ReleaseAddinAssemblies();
    virtual void PurgeRemovedAddins();

    // gThemes with Module, ConfigFile ("theme.xml") and LoadThemes(folder); the ids of the installed
    // themes in their order.
    virtual QStringList LoadThemes(int module, const QString& configFile, const QString& folder);
    // LoadTheme and ApplyTheme of an installed theme, which becomes gCurrentTheme.
    virtual void ApplyTheme(const QString& id);
    // Releases gCurrentTheme, gThemes and gAddins.
    virtual void ReleaseCollections();
};

// The framework in use; the base class until one is installed (nullptr brings the base class back).
AddinFramework& Addins();
void InstallAddinFramework(std::unique_ptr<AddinFramework> framework);

// The id of the current theme: read from the settings store at load, replaced by the id of the
// theme applied, written back at close (the theme manager changes it too).
extern QString gStyleID;

// The theme the main window applies: the installed theme of the stored id, else the first
// installed theme, else none ("").
QString ChooseTheme(const QStringList& installedIds, const QString& storedId);

// The main window's module code, which chooses the theme folders of this program.
constexpr int kThemeModule = 9;
