/*
 * Derives each module's button set from the shell's module table, once at the first call, and
 * looks sets up by module key.
 */
#include "commands/ModuleButtons.h"

#include <algorithm>

namespace {

QStringList keys(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

} // namespace

const QList<ModuleButtonSet>& ModuleButtonSets()
{
    static const QList<ModuleButtonSet> sets = [] {
        QList<ModuleButtonSet> list;
        for (const ModuleOpener& module : ModuleOpeners())
            list.append({ module.moduleKey, module.buttons, module.search });
        return list;
    }();
    return sets;
}

const ModuleButtonSet* FindModuleButtons(const QString& moduleKey)
{
    // The list is static and does not change once built, so the returned pointer stays valid
    // between calls.
    const QList<ModuleButtonSet>& sets = ModuleButtonSets();
    // The search stops at the first match, so of two equal keys the earlier one counts.
    const auto it = std::find_if(
        sets.begin(), sets.end(), [&](const ModuleButtonSet& set) { return set.moduleKey == moduleKey; });
    return it == sets.end() ? nullptr : &*it;
}

const QStringList& SwitchableButtons()
{
    static const QStringList buttons
        = keys({ "New", "Copy", "Modify", "Delete", "Save", "Cancel", "Print", "Search", "Up", "Down" });
    return buttons;
}
