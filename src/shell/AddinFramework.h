#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class QWidget;

// An extension point of an add-in as plain data: its path (names separated by backslashes) and its
// items in file order, each with its key (the element name, "MenuItem") and its attributes in
// document order. Paths, keys and attribute names compare without regard to letter case.
struct ExtensionItemData
{
    QString key;
    QList<std::pair<QString, QString>> attributes;

    // The value of the first attribute of that name; defaultValue when there is none.
    QString attribute(const QString& name, const QString& defaultValue = QString()) const;
};

struct ExtensionPointData
{
    QString path;
    QList<ExtensionItemData> items;
};

// Whether an extension point's path lies at or below the given path: its path followed by a
// backslash begins with the given path followed by a backslash.
bool ExtensionPathLiesUnder(const QString& ownPath, const QString& givenPath);
// The name that follows the first occurrence of name in the path (not the last name); "" when none.
QString ChildPathKey(const QString& path, const QString& name);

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
    // The extension points of the loaded add-ins at or below the path: add-ins in loading order,
    // each add-in's points in file order.
    virtual QList<ExtensionPointData> ExtensionsUnder(const QString& path) const;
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
