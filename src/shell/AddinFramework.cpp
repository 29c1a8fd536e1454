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
    installed() = framework ? std::move(framework) : std::make_unique<AddinFramework>();
}

QString ChooseTheme(const QStringList& installedIds, const QString& storedId)
{
    if (installedIds.contains(storedId))
        return storedId;
    return installedIds.value(0);
}
