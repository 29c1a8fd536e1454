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

// The operators' module shows Delete too: its window enables and carries out Delete like Copy and
// Modify.
const QList<ModuleButtonSet>& ModuleButtonSets()
{
    static const QList<ModuleButtonSet> sets = {
        { QStringLiteral("BaseParam"), keys({ "Save", "Cancel" }) },
        { QStringLiteral("LocationSort"), keys({ "Save", "Cancel" }) },
        { QStringLiteral("Current"), keys({ "Save", "Cancel" }) },
        { QStringLiteral("BaseCode"), keys({ "New", "Delete", "Save", "Cancel" }) },
        { QStringLiteral("CircBase"), keys({ "New", "Delete", "Save", "Cancel" }) },
        { QStringLiteral("MarcIndex"), keys({ "New", "Delete", "Save", "Cancel" }) },
        { QStringLiteral("Location"), keys({ "New", "Modify", "Delete", "Save", "Cancel", "Print" }) },
        { QStringLiteral("OpenClose"), keys({ "New", "Modify", "Delete", "Save", "Cancel" }) },
        { QStringLiteral("Campus"), keys({ "New", "Modify", "Delete" }) },
        { QStringLiteral("NewBook"), keys({ "New", "Modify", "Delete" }) },
        { QStringLiteral("Computer"), keys({ "New", "Modify", "Delete", "Print" }) },
        { QStringLiteral("ReaderType"), keys({ "New", "Modify", "Delete", "Print" }) },
        { QStringLiteral("GroupRule"), keys({ "New", "Modify", "Delete", "Print" }) },
        { QStringLiteral("User"), keys({ "New", "Copy", "Modify", "Delete", "Print" }) },
        { QStringLiteral("RuleEdit"), keys({ "New", "Copy", "Modify", "Delete", "Print" }) },
        { QStringLiteral("Rule"), keys({ "New", "Modify", "Delete", "Print", "Up", "Down" }) },
        { QStringLiteral("Press"), keys({ "New", "Modify", "Delete", "Search" }), QuickSearch::Publisher },
        { QStringLiteral("Word"), keys({ "New", "Modify", "Delete", "Search" }), QuickSearch::Word },
    };
    return sets;
}

const ModuleButtonSet* FindModuleButtons(const QString& moduleKey)
{
    const QList<ModuleButtonSet>& sets = ModuleButtonSets();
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
