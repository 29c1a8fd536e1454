/*
 * Gives the add-in and theme hooks defaults that do nothing, keeps the one framework object that
 * Addins() hands out, and adds matching helpers for theme ids, extension attributes and backslash
 * paths. Callers reach the hooks through Addins(), so a framework given to InstallAddinFramework
 * serves the calls made after it.
 */
#include "shell/AddinFramework.h"

QString gStyleID;

namespace {

std::unique_ptr<AddinFramework>& installed()
{
    static std::unique_ptr<AddinFramework> framework = std::make_unique<AddinFramework>();
    return framework;
}

} // namespace

AddinFramework::~AddinFramework() = default;

void AddinFramework::LoadAddins(QWidget*, const QString&, const QString&) { }

void AddinFramework::RunAddinInitShortcuts() { }

void AddinFramework::RunExtensionShortcut(const QString&, const QString&, const QString&) { }

QList<ExtensionPointData> AddinFramework::ExtensionsUnder(const QString&) const
{
    return {};
}

void AddinFramework::ReleaseAddinAssemblies() { }

void AddinFramework::PurgeRemovedAddins() { }

QStringList AddinFramework::LoadThemes(int, const QString&, const QString&)
{
    return {};
}

void AddinFramework::ApplyTheme(const QString&) { }

void AddinFramework::ReleaseCollections() { }

AddinFramework& Addins()
{
    return *installed();
}

void InstallAddinFramework(std::unique_ptr<AddinFramework> framework)
{
    // Null becomes a fresh base object, so Addins() can dereference without a check. The
    // assignment destroys the previous framework, and references to it taken earlier become
    // invalid.
    installed() = framework ? std::move(framework) : std::make_unique<AddinFramework>();
}

QString ChooseTheme(const QStringList& installedIds, const QString& storedId)
{
    // Theme ids compare without regard to letter case; the installed spelling is the one kept.
    for (const QString& id : installedIds)
        if (id.compare(storedId, Qt::CaseInsensitive) == 0)
            return id;
    return installedIds.value(0);
}

QString ExtensionItemData::attribute(const QString& name, const QString& defaultValue) const
{
    for (const auto& [attributeName, value] : attributes)
        if (attributeName.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return defaultValue;
}

bool ExtensionPathLiesUnder(const QString& ownPath, const QString& givenPath)
{
    // The added backslash makes whole names match: A\B lies under A and under A\B itself, but A\BC
    // does not lie under A\B.
    return (ownPath + u'\\').startsWith(givenPath + u'\\', Qt::CaseInsensitive);
}

QString ChildPathKey(const QString& path, const QString& name)
{
    const QStringList names = path.split(u'\\');
    // A match on the last name has nothing after it and gives "".
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return names[i + 1];
    return {};
}
