/*
 * Walks the menu extension points the add-ins declare, finds the bar each one names and hands its
 * entries one by one to mergeItem, which creates and places the item. Items enter the menu as they
 * are read, so an entry can refer to one merged before it but not to one that comes later.
 */
#include "commands/AddinMenuMerge.h"

#include "commands/MenuDispatch.h"
#include "platform/widgets/CommandBand.h"
#include "platform/widgets/CommandBar.h"
#include "shell/AddinFramework.h"
#include "shell/frmMain.h"

namespace {

void mergeItem(CommandBar& menu, CommandBand& bar, const ExtensionItemData& entry)
{
    if (entry.key.compare(QLatin1String("MenuItem"), Qt::CaseInsensitive) != 0)
        return;
    const QString id = entry.attribute(QStringLiteral("id"));
    if (id.isEmpty() || menu.item(id))
        return;
    const QString afterKey = entry.attribute(QStringLiteral("insertafter"));
    const QString beforeKey = entry.attribute(QStringLiteral("insertbefore"));
    // Both references are looked up before addItem, so an entry that names its own id finds
    // nothing and goes to the end.
    CommandItem* after = afterKey.isEmpty() ? nullptr : menu.item(afterKey);
    CommandItem* before = beforeKey.isEmpty() ? nullptr : menu.item(beforeKey);

    CommandItem* item = menu.addItem(id, QString());
    item->setCaption(entry.attribute(QStringLiteral("label")));
    const bool popup = entry.attribute(QStringLiteral("menu")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    item->setPopup(popup);
    if (after)
        bar.insertAfter(item, after);
    else if (before)
        bar.insertBefore(item, before);
    else
        bar.append(item);
    // The new bar's key is the item's id, so an extension point handled later can fill it under
    // that key.
    if (popup && !menu.bar(id))
        item->setPopupBar(menu.addBar(id, QString()));
}

} // namespace

void MergeAddinMenus(frmMain& main)
{
    CommandBar& menu = *main.cmdBar;
    const QList<ExtensionPointData> extensions = Addins().ExtensionsUnder(kMenuExtensionPath);
    menu.setRedraw(false);
    for (const ExtensionPointData& extension : extensions) {
        const QString barKey = ChildPathKey(extension.path, QStringLiteral("%MainMenu%"));
        CommandBand* bar = barKey.isEmpty() ? nullptr : menu.bar(barKey);
        if (!bar)
            continue;
        for (const ExtensionItemData& entry : extension.items)
            mergeItem(menu, *bar, entry);
    }
    menu.setRedraw(true);
}
