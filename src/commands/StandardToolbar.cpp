/*
 * Builds the main window's two toolbars and switches between them as modules change. A constant
 * table drives the Standard toolbar: its rows become items, the items are then lined up on one
 * bar, and the holder item takes in the quick-search controls. After that, switching only shows,
 * hides and resizes what was built, so building has to come first. Items are found again by key,
 * which makes the key strings the link between the table, the module button sets and the
 * shortcuts.
 */
#include "commands/StandardToolbar.h"

#include "commands/ModuleButtons.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/ProgramIcons.h"
#include "shell/frmMain.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>

namespace {

// Has to equal the key of the Holder row in kStandardItems, because showQuickSearch finds the
// holder by it.
const QString kHolder = QStringLiteral("SearchBlack");
constexpr int kHolderWidth = 210; // pixels, until a module with quick-search boxes sets it

struct ToolbarItem
{
    const char* key;
    CommandStyle style;
    const char* caption;
    const char* toolTip;
};

// The order of the rows is the order on the bar. There may be only one Holder row: a second one
// would build another room and pull the same quick-search controls out of the first.
const ToolbarItem kStandardItems[] = {
    { "Split1", CommandStyle::Separator, "", "" },
    { "New", CommandStyle::Button, "新增", "新增" },
    { "Copy", CommandStyle::Button, "复制", "复制" },
    { "Modify", CommandStyle::Button, "修改", "修改" },
    { "Delete", CommandStyle::Button, "删除", "删除" },
    { "Save", CommandStyle::Button, "保存", "保存所做的修改" },
    { "Cancel", CommandStyle::Button, "取消", "取消所做的修改" },
    { "Print", CommandStyle::Button, "打印", "打印" },
    { "SearchBlack", CommandStyle::Holder, "", "" },
    { "Search", CommandStyle::Button, "查询", "查询" },
    { "Up", CommandStyle::Button, "上移", "上移选定规则组合" },
    { "Down", CommandStyle::Button, "下移", "下移选定规则组合" },
    { "Split2", CommandStyle::Separator, "", "" },
};

// The platform's own keys for the editing commands, so that a module window is worked without a
// mouse. A key acts only while its button is shown and enabled; a box or a cell being edited keeps the
// keys it uses itself (Delete, Escape).
QKeySequence standardKey(const QString& key)
{
    static const QHash<QString, QKeySequence::StandardKey> keys {
        { QStringLiteral("New"), QKeySequence::New },
        { QStringLiteral("Modify"), QKeySequence::Open },
        { QStringLiteral("Delete"), QKeySequence::Delete },
        { QStringLiteral("Save"), QKeySequence::Save },
        { QStringLiteral("Cancel"), QKeySequence::Cancel },
        { QStringLiteral("Print"), QKeySequence::Print },
    };
    const auto found = keys.constFind(key);
    // Keys not in the table, such as "Copy" or "Up", get an empty sequence and so no shortcut.
    return found == keys.constEnd() ? QKeySequence() : QKeySequence(*found);
}

CommandItem* addItem(CommandBar& bar, const ToolbarItem& row)
{
    // Keys are plain ASCII, while captions and tips hold Chinese text and need fromUtf8.
    const QString key = QString::fromLatin1(row.key);
    const QIcon icon = row.style == CommandStyle::Button ? ProgramIcon(key) : QIcon();
    const QKeySequence shortcut = standardKey(key);
    QString tip = QString::fromUtf8(row.toolTip);
    // The tip names the key as the platform writes it: "新增" with Ctrl+N becomes "新增 (Ctrl+N)".
    // Without a shortcut the tip stays bare, with no empty brackets.
    if (!shortcut.isEmpty())
        tip += QStringLiteral(" (%1)").arg(shortcut.toString(QKeySequence::NativeText));
    return bar.addItem(key, QString::fromUtf8(row.caption), row.style, icon, tip, shortcut);
}

// The room the holder keeps: the quick-search boxes side by side, each shown only for its module.
QWidget* quickSearchRoom(frmMain& main)
{
    auto* room = new QWidget;
    room->setObjectName(QStringLiteral("quickSearchRoom"));
    auto* layout = new QHBoxLayout(room);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the controls to the layout makes them children of the room, while the main window's
    // pointers to them stay valid.
    for (QWidget* control : { static_cast<QWidget*>(main.imgSplit), static_cast<QWidget*>(main.cmbSearchPress),
             static_cast<QWidget*>(main.txtInputPress), static_cast<QWidget*>(main.lblWord),
             static_cast<QWidget*>(main.txtInputWord) })
        layout->addWidget(control, 0, Qt::AlignVCenter);
    // The stretch takes up the spare width, so the visible boxes stay together at the left.
    layout->addStretch(1);
    return room;
}

void showQuickSearch(frmMain& main, QuickSearch search)
{
    const bool publisher = search == QuickSearch::Publisher;
    const bool word = search == QuickSearch::Word;
    main.cmbSearchPress->setVisible(publisher);
    main.txtInputPress->setVisible(publisher);
    main.lblWord->setVisible(word);
    main.txtInputWord->setVisible(word);
    CommandItem* holder = main.tbToolbar->item(kHolder);
    if (!holder)
        return;
    // The holder is as wide as the two controls of its module together: a box of 120 pixels and a
    // list of 80 give 200. With QuickSearch::None the old width stays, which doesn't show because
    // the holder is hidden.
    if (publisher)
        holder->setWidth(main.txtInputPress->width() + main.cmbSearchPress->width());
    else if (word)
        holder->setWidth(main.lblWord->width() + main.txtInputWord->width());
    holder->setVisible(search != QuickSearch::None);
}

} // namespace

void BuildStandardToolbar(frmMain& main)
{
    CommandBar& toolbar = *main.tbToolbar;
    toolbar.setRedraw(false);
    for (const ToolbarItem& row : kStandardItems) {
        CommandItem* item = addItem(toolbar, row);
        if (row.style == CommandStyle::Holder) {
            item->setHostedWidget(quickSearchRoom(main));
            item->setWidth(kHolderWidth);
        } else {
            item->setShowsCaption(true);
        }
    }
    CommandBand* bar = toolbar.addBar(QStringLiteral("Standard"), QStringLiteral("工具栏"));
    // A second pass, run once every item exists, looks the items up by key and puts them on the
    // bar.
    for (const ToolbarItem& row : kStandardItems)
        bar->append(toolbar.item(QString::fromLatin1(row.key)));
    toolbar.setShownBar(bar);
    toolbar.setRedraw(true);
}

void BuildEmptyToolbar(frmMain& main)
{
    CommandBar& toolbar = *main.tbBlack;
    toolbar.setRedraw(false);
    CommandItem* split = toolbar.addItem(QStringLiteral("Split1"), QString(), CommandStyle::Separator);
    CommandItem* black = toolbar.addItem(
        QStringLiteral("Black"), QString(), CommandStyle::Button, ProgramIcon(QStringLiteral("Black")));
    black->setEnabled(false);
    CommandBand* bar = toolbar.addBar(QStringLiteral("Black"), QStringLiteral("空工具栏"));
    bar->append(split);
    bar->append(black);
    toolbar.setShownBar(bar);
    toolbar.setRedraw(true);
}

void ShowModuleToolbar(frmMain& main, const QString& moduleKey)
{
    CommandBar& toolbar = *main.tbToolbar;
    toolbar.setRedraw(false);
    // The module's set decides about the switchable buttons only; items outside
    // SwitchableButtons(), apart from the holder, keep their visibility.
    if (const ModuleButtonSet* set = FindModuleButtons(moduleKey)) {
        for (const QString& key : SwitchableButtons())
            if (CommandItem* item = toolbar.item(key))
                item->setVisible(set->buttons.contains(key));
        showQuickSearch(main, set->search);
        main.tbToolbar->show();
        main.tbBlack->hide();
    } else if (moduleKey == QLatin1String("Nothing")) {
        main.tbToolbar->hide();
        main.tbBlack->show();
    }
    // Reached by every branch, also for an unknown key, so that the redraw switched off above is
    // switched on again. An early return added in between would have to do this itself.
    toolbar.setRedraw(true);
    main.imgSplit->hide();
}
