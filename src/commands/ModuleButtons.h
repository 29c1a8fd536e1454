#pragma once

#include "shell/MainWindowTables.h"

#include <QList>
#include <QString>
#include <QStringList>

// The module keys of the Standard toolbar and the buttons each module uses, as the module table
// (ModuleOpeners) gives them. The toolbar shows exactly these buttons for the module key, and a click
// on one of them reaches the module window; "Nothing" and unknown keys have no set (the empty toolbar
// shows, and clicks go to the add-ins).

struct ModuleButtonSet
{
    QString moduleKey;
    QStringList buttons;
    QuickSearch search = QuickSearch::None;
};

const QList<ModuleButtonSet>& ModuleButtonSets();
// The set of a module key (compared exactly); nullptr for "Nothing" and any other key.
const ModuleButtonSet* FindModuleButtons(const QString& moduleKey);

// The buttons whose visibility follows the module key, in toolbar order; the separators stay shown.
const QStringList& SwitchableButtons();
