#pragma once

#include "addins/cTheme.h"

#include <QList>
#include <QString>

#include <memory>

// The installed themes of one client module, keyed by ID without regard to letter case, in the
// order they were added.
class cThemesCollection
{
public:
    qint32 Module = 0;
    QString Path; // the themes folder, without a trailing "/"
    QString ConfigFile;

    const QList<std::shared_ptr<cTheme>>& Themes() const { return m_themes; }
    // Adds under the theme's ID; false (nothing added) when the ID is taken in any letter case.
    bool add(std::shared_ptr<cTheme> theme);
    std::shared_ptr<cTheme> theme(const QString& id) const;
    bool remove(const QString& id);
    // Position from 1.
    std::shared_ptr<cTheme> Item(qsizetype position) const { return m_themes.value(position - 1); }
    std::shared_ptr<cTheme> SelectedItem() const;
    void Clear() { m_themes.clear(); }

    // Loads every sub-folder of strPath (in name order) whose name is a theme folder of Module and
    // which holds ConfigFile; "" loads again from Path. False when the folder cannot be read.
    bool LoadThemes(const QString& strPath);

    // The module's code in theme folder names ("sys" for 9); "" for an unknown module.
    static QString ModuleCode(qint32 module);
    // Whether a folder name reads qzui.ostrel.<module code>.<name>.<more>... (letter case ignored).
    static bool IsThemeFolderName(const QString& folderName, qint32 module);

private:
    QList<std::shared_ptr<cTheme>> m_themes;
};

extern cThemesCollection gThemes;
