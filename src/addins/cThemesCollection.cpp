/*
 * Finds installed themes on disk by folder name and keeps those that initialise in an ordered
 * list, looked up by ID. LoadThemes drives the rest: it filters folders through IsThemeFolderName,
 * builds a cTheme for each match and hands it to add. Module and ConfigFile must be set before it
 * runs, since both decide what it finds.
 */
#include "addins/cThemesCollection.h"

#include "addins/PackageCheck.h"
#include "core/FileHelpers.h"
#include "core/LogFile.h"

#include <QDir>

cThemesCollection gThemes;

bool cThemesCollection::add(std::shared_ptr<cTheme> theme)
{
    if (!theme || this->theme(theme->ID))
        return false;
    m_themes.append(std::move(theme));
    return true;
}

std::shared_ptr<cTheme> cThemesCollection::theme(const QString& id) const
{
    for (const auto& theme : m_themes)
        if (theme->ID.compare(id, Qt::CaseInsensitive) == 0)
            return theme;
    return nullptr;
}

bool cThemesCollection::remove(const QString& id)
{
    for (qsizetype i = 0; i < m_themes.size(); ++i)
        if (m_themes[i]->ID.compare(id, Qt::CaseInsensitive) == 0) {
            m_themes.removeAt(i);
            return true;
        }
    return false;
}

std::shared_ptr<cTheme> cThemesCollection::SelectedItem() const
{
    for (const auto& theme : m_themes)
        if (theme->Selected)
            return theme;
    return nullptr;
}

QString cThemesCollection::ModuleCode(qint32 module)
{
    static const char* const codes[] = { "cf", "bm", "dc", "lt1", "lt2", "lt3", "lt4", "qk", "tj", "sys" };
    // The range check comes first so that -1 or 10 never indexes the table.
    return module >= 0 && module < 10 ? QLatin1String(codes[module]) : QString();
}

bool cThemesCollection::IsThemeFolderName(const QString& folderName, qint32 module)
{
    const QStringList parts = folderName.split(u'.');
    const QString code = ModuleCode(module);
    // With module 9, "qzui.ostrel.sys.blue.1" has five parts and passes, while
    // "qzui.ostrel.sys.blue" has four and fails. Without the empty-code test,
    // "qzui.ostrel..blue.1" would match an unknown module.
    return parts.size() >= 5 && !code.isEmpty() && parts[0].compare(QLatin1String("qzui"), Qt::CaseInsensitive) == 0
        && parts[1].compare(QLatin1String("ostrel"), Qt::CaseInsensitive) == 0
        && parts[2].compare(code, Qt::CaseInsensitive) == 0;
}

bool cThemesCollection::LoadThemes(const QString& strPath)
{
    // Emptied before the path is checked, so a failed load leaves no themes.
    Clear();
    if (!strPath.isEmpty()) {
        Path = strPath;
        if (Path.endsWith(u'/') || Path.endsWith(u'\\'))
            Path.chop(1);
    }
    const QDir folder(Path);
    if (Path.isEmpty() || !folder.exists() || !folder.isReadable())
        return false;
    const QStringList names = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (!IsThemeFolderName(name, Module))
            continue;
        const QString file = FindDefinitionFile(folder.filePath(name), ConfigFile);
        auto theme = std::make_shared<cTheme>();
        if (file.isEmpty() || !theme->Initialize(file))
            continue;
        // add would refuse the duplicate too, but the log entry needs the theme that already holds
        // the ID. The first folder in name order wins.
        if (const auto first = this->theme(theme->ID)) {
            LIB_WriteLogFile(QStringLiteral("加载界面主题"),
                QStringLiteral("界面主题 %1 的标识 %2 已由界面主题 %3 使用，没有加载。")
                    .arg(FixTrailingSlash(theme->ThemePath, false), theme->ID,
                        FixTrailingSlash(first->ThemePath, false)));
            continue;
        }
        add(theme);
    }
    return true;
}
