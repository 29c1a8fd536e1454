/*
 * Builds an outline from one in-memory list of change items and rebuilds it from that list when
 * the view changes, so the folder is not read again. The first show fills the list. After that a
 * menu handler sets m_DisplayMode and calls a Show method, which clears the outline, adds its rows
 * and ends in layoutGrid. The mode has to be set first, because layoutGrid and pathColumn choose
 * columns by it. A flag in column 0 tells header rows from item rows for painting, zooming, mouse
 * handling and opening a file.
 */
#include "infocentre/frmLastUpdating.h"

#include "core/WindowHelpers.h"

#include <QAction>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Set to true in column 0 of header rows. Item rows hold nothing under this role, and the invalid
// variant they return reads as false.
constexpr int kGroupFlagRole = Qt::UserRole + 1;
constexpr int kMarkColumnWidth = 18;
const QColor kGroupText(55, 104, 185);
const QColor kGroupLine(123, 164, 224);
constexpr double kStartFontSize = 9;
constexpr double kLargestFontSize = 15;
constexpr double kSmallestFontSize = 8;

// The three 16 by 16 marks: an expanded group, a collapsed group, the menu in the header.
QIcon drawMark(char kind)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the mark is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(kGroupText, 1));
    if (kind == 'm') {
        for (int y : { 4, 8, 12 })
            p.drawLine(3, y, 12, y);
    } else {
        // Both group marks share this box and bar; 'p' adds the upright that turns the minus into
        // a plus. A kind other than 'm' or 'p' comes out as the minus.
        p.drawRect(3, 3, 9, 9);
        p.drawLine(5, 7, 10, 7);
        if (kind == 'p')
            p.drawLine(7, 5, 7, 10);
    }
    return QIcon(pixmap);
}

// The icons are statics inside functions, not at file level, because a QPixmap needs the
// application object to exist. Drawing waits for the first use, and later calls return the same
// icon.
const QIcon& minusMark()
{
    static const QIcon icon = drawMark('-');
    return icon;
}
const QIcon& plusMark()
{
    static const QIcon icon = drawMark('p');
    return icon;
}
const QIcon& popupMark()
{
    static const QIcon icon = drawMark('m');
    return icon;
}

// Draws the blue line under each group header row.
class GroupLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The flag is stored in column 0 alone, so a cell in another column has to look at the
        // first cell of its row.
        if (!index.sibling(index.row(), 0).data(kGroupFlagRole).toBool())
            return;
        // The view goes on to paint other cells with the same painter, so the pen is put back
        // afterwards.
        painter->save();
        painter->setPen(QPen(kGroupLine, 2));
        const QRect r = option.rect;
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter->restore();
    }
};

// Subject, then the description on a line of its own, indented.
QString contentText(const UpdatingItem& item)
{
    return item.strSubject + QStringLiteral("\n  ") + item.strDescript;
}

} // namespace

frmLastUpdating::frmLastUpdating(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLastUpdating"));
    setWindowTitle(QStringLiteral("最新更新"));
    resize(512, 304);

    vsUpdating = new QTreeWidget(this);
    vsUpdating->setObjectName(QStringLiteral("vsUpdating"));
    vsUpdating->setRootIsDecorated(false);
    // Without decoration or indentation the tree draws no branch arrows of its own; the icon in
    // column 0 takes their place.
    vsUpdating->setIndentation(0);
    vsUpdating->setWordWrap(true);
    // eventFilter toggles a group on a double click itself. With the built-in toggle on as well,
    // one double click would open the group and close it again.
    vsUpdating->setExpandsOnDoubleClick(false);
    vsUpdating->setAlternatingRowColors(false);
    // Makes move events arrive with no button held; eventFilter needs them to change the cursor
    // over header rows.
    vsUpdating->setMouseTracking(true);
    // The view does not take ownership of a delegate, so the outline is also given as its parent.
    vsUpdating->setItemDelegate(new GroupLineDelegate(vsUpdating));
    vsUpdating->setStyleSheet(QStringLiteral("QTreeWidget { background: white; }"));
    vsUpdating->header()->setSectionsMovable(true);
    // Keeps the column with the menu mark at the left edge while the other columns can be dragged.
    vsUpdating->header()->setFirstSectionMovable(false);
    vsUpdating->header()->setStretchLastSection(false);
    // Three filters are needed: keys go to the outline itself, while mouse events go to its
    // viewport and to the header's viewport.
    vsUpdating->installEventFilter(this);
    vsUpdating->viewport()->installEventFilter(this);
    vsUpdating->header()->viewport()->installEventFilter(this);

    lblProblems = new QLabel(this);
    lblProblems->setObjectName(QStringLiteral("lblProblems"));
    lblProblems->setWordWrap(true);
    lblProblems->setStyleSheet(QStringLiteral("color: #a00000;"));
    lblProblems->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 4, 11, 4);
    layout->addWidget(vsUpdating, 1);
    layout->addWidget(lblProblems);

    mnuPop = new QMenu(this);
    mnuPop->setObjectName(QStringLiteral("mnuPop"));
    // Creates an entry owned by the menu. Keys named in the captions are plain text, not
    // shortcuts; eventFilter handles them while the outline has the focus.
    auto entry = [this](const char* name, const QString& caption) {
        QAction* action = mnuPop->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    mnuDisplayByGroup = entry("mnuDisplayByGroup", QStringLiteral("分组显示"));
    mnuDisplayByGroup->setCheckable(true);
    mnuPop->addSeparator()->setObjectName(QStringLiteral("mnuPopLine1"));
    mnuDisplayByIssueID = entry("mnuDisplayByIssueID", QStringLiteral("发布时间分组"));
    mnuDisplayByIssueID->setCheckable(true);
    mnuDisplayByCatalog = entry("mnuDisplayByCatalog", QStringLiteral("更新分类分组"));
    mnuDisplayByCatalog->setCheckable(true);
    mnuPop->addSeparator()->setObjectName(QStringLiteral("mnuPopLine2"));
    mnuFontZoomIn = entry("mnuFontZoomIn", QStringLiteral("放大文本                ＋"));
    mnuFontZoomOut = entry("mnuFontZoomOut", QStringLiteral("缩小文本                －"));
    mnuPop->addSeparator()->setObjectName(QStringLiteral("mnuPopLine3"));
    mnnViewInExplorer = entry("mnnViewInExplorer", QStringLiteral("在浏览器中查看    F5"));

    // The menu's own handlers rule the check marks, so a click does not toggle them first.
    connect(mnuDisplayByGroup, &QAction::triggered, this, [this] {
        // For example, an unchecked entry is checked by Qt before this runs, unchecked here, and
        // checked again by onDisplayByGroup, so one click makes one change.
        mnuDisplayByGroup->setChecked(!mnuDisplayByGroup->isChecked());
        onDisplayByGroup();
    });
    connect(mnuDisplayByIssueID, &QAction::triggered, this, [this] {
        // Without this step chooseGrouping would find the clicked entry already checked and return
        // without changing the view.
        mnuDisplayByIssueID->setChecked(!mnuDisplayByIssueID->isChecked());
        onDisplayByIssueID();
    });
    connect(mnuDisplayByCatalog, &QAction::triggered, this, [this] {
        mnuDisplayByCatalog->setChecked(!mnuDisplayByCatalog->isChecked());
        onDisplayByCatalog();
    });
    connect(mnuFontZoomIn, &QAction::triggered, this, [this] { zoom(0.5); });
    connect(mnuFontZoomOut, &QAction::triggered, this, [this] { zoom(-0.5); });
    connect(mnnViewInExplorer, &QAction::triggered, this, &frmLastUpdating::viewInExplorer);

    // The outline's own arrow keys open and close groups without going through SetGroupExpanded,
    // so the mark follows the signals.
    connect(vsUpdating, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* row) { row->setIcon(0, minusMark()); });
    connect(vsUpdating, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* row) { row->setIcon(0, plusMark()); });
    // With no current row the entry stays enabled, and F5 does not go through the entry at all, so
    // viewInExplorer checks the row again.
    connect(vsUpdating, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* row) { mnnViewInExplorer->setEnabled(!IsGroupRow(row)); });
}

bool frmLastUpdating::LoadUpdatings(QString& strPath, const QString& strSignature)
{
    m_Signature = strSignature;
    return LoadUpdatingFolder(strPath, strSignature, m_Updatings, &m_problems);
}

void frmLastUpdating::showEvent(QShowEvent* event)
{
    if (!m_loaded) {
        // A window gets a show event again after being hidden; the flag keeps the list, the view
        // and the font size as they were.
        m_loaded = true;
        loadWindow();
    }
    QDialog::showEvent(event);
}

void frmLastUpdating::loadWindow()
{
    // LoadUpdatings appends and is public, so items from an earlier call would otherwise be listed
    // twice.
    m_Updatings.clear();
    m_problems.clear();
    setWindowTitle(ApplicationTitle() + QStringLiteral(" - 最新更新"));
    LoadUpdatings(m_LoadPath, m_Signature);
    // Files that could not be read are named below the outline, so a broken file is not mistaken
    // for one without news.
    if (!m_problems.isEmpty()) {
        lblProblems->setText(QStringLiteral("以下更新说明文件不能读取，未列出：\n") + m_problems.join(u'\n'));
        lblProblems->show();
    }
    m_DisplayMode = ByIssueTime;
    // setChecked does not emit triggered, so no handler runs here and the view has to be built by
    // the explicit call at the end. From here on exactly one of the two grouping entries is
    // checked.
    mnuDisplayByIssueID->setChecked(true);
    mnuDisplayByCatalog->setChecked(false);
    mnuDisplayByGroup->setChecked(true);
    ShowByIssueTime();
}

void frmLastUpdating::initGrid(const QStringList& captions, int hiddenColumn)
{
    vsUpdating->setUpdatesEnabled(false);
    // Sorting may still be on from the flat list, and rows added to a sorting outline are moved as
    // they arrive. It has to be off before either view is filled.
    vsUpdating->setSortingEnabled(false);
    vsUpdating->clear();
    // A change of view drops the zoom and starts again at 9 points.
    m_fontSize = kStartFontSize;
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(m_fontSize);
    vsUpdating->setFont(font);
    vsUpdating->setColumnCount(int(captions.size()));
    vsUpdating->setHeaderLabels(captions);
    vsUpdating->headerItem()->setIcon(0, popupMark());
    // Visits all columns, not just the hidden one, because the views differ: column 5 is the
    // hidden path when grouped but the visible level in the flat list, so it must be shown again.
    for (int c = 0; c < captions.size(); ++c)
        vsUpdating->setColumnHidden(c, c == hiddenColumn);
    vsUpdating->setColumnWidth(0, kMarkColumnWidth);
    vsUpdating->setUpdatesEnabled(true);
}

void frmLastUpdating::InitGroupGrid()
{
    initGrid({ QString(), QStringLiteral("内容"), QStringLiteral("分类"), QStringLiteral("时间"),
                 QStringLiteral("级别"), QString() },
        5);
    vsUpdating->header()->setSortIndicatorShown(false);
}

void frmLastUpdating::InitListGrid()
{
    initGrid({ QString(), QStringLiteral("发布"), QStringLiteral("内容"), QStringLiteral("分类"),
                 QStringLiteral("时间"), QStringLiteral("级别"), QString() },
        6);
    // No column is sorted until the operator clicks one, so the list keeps its reading order.
    vsUpdating->header()->setSortIndicator(-1, Qt::AscendingOrder);
    vsUpdating->header()->setSortIndicatorShown(true);
}

QTreeWidgetItem* frmLastUpdating::AddGroupRow(const QString& caption)
{
    auto* row = new QTreeWidgetItem(vsUpdating);
    row->setData(0, kGroupFlagRole, true);
    // Spanning and expanding are stored in the view, so they work only because the row was created
    // inside the outline.
    row->setFirstColumnSpanned(true);
    row->setIcon(0, minusMark());
    row->setText(0, caption);
    // The row gets a font of its own and so stops following the outline's font; zoom has to set it
    // again.
    QFont bold = vsUpdating->font();
    bold.setBold(true);
    row->setFont(0, bold);
    row->setForeground(0, kGroupText);
    row->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    row->setExpanded(true);
    return row;
}

void frmLastUpdating::ShowByIssueTime()
{
    showGrouped(false);
}

void frmLastUpdating::ShowByCatalog()
{
    showGrouped(true);
}

void frmLastUpdating::showGrouped(bool byCatalog)
{
    InitGroupGrid();
    QHash<QString, QTreeWidgetItem*> groups;
    for (const UpdatingItem& item : std::as_const(m_Updatings)) {
        const QString& key = byCatalog ? item.strCatalog : item.strIssueTime;
        // Yields null for a key not met before. Groups therefore stand in the order their keys
        // first occur in the list, and items with an empty key share one group with an empty
        // caption.
        QTreeWidgetItem* group = groups.value(key);
        if (!group) {
            group = AddGroupRow(key);
            groups.insert(key, group);
        }
        // Each item goes straight below its header, so a group lists the item read last first.
        auto* row = new QTreeWidgetItem;
        row->setText(1, contentText(item));
        row->setText(2, item.strCatalog);
        row->setText(3, item.strDate);
        row->setText(4, item.strLevel);
        row->setText(5, item.strFilePath);
        for (int c = 1; c <= 4; ++c)
            row->setTextAlignment(c, Qt::AlignLeft | Qt::AlignTop);
        group->insertChild(0, row);
    }
    // The hash has no useful order, but only the expansion is set here, so the order of the rows
    // is unaffected.
    for (QTreeWidgetItem* group : std::as_const(groups))
        group->setExpanded(true);
    layoutGrid();
}

void frmLastUpdating::ShowFlatList()
{
    InitListGrid();
    QList<QTreeWidgetItem*> rows;
    for (const UpdatingItem& item : std::as_const(m_Updatings)) {
        auto* row = new QTreeWidgetItem;
        row->setText(1, item.strIssueTime);
        row->setText(2, contentText(item));
        row->setText(3, item.strCatalog);
        row->setText(4, item.strDate);
        row->setText(5, item.strLevel);
        // The path is part of the row, so it moves along when a column is sorted and still belongs
        // to the item shown.
        row->setText(6, item.strFilePath);
        for (int c = 1; c <= 5; ++c)
            row->setTextAlignment(c, Qt::AlignLeft | Qt::AlignTop);
        rows << row;
    }
    vsUpdating->addTopLevelItems(rows);
    // Switched on after the rows are in: with no sort column yet, rows added to a sorting outline
    // would each go to the top.
    vsUpdating->setSortingEnabled(true);
    layoutGrid();
}

void frmLastUpdating::layoutGrid()
{
    const bool flat = m_DisplayMode == FlatList;
    const int wide = flat ? 2 : 1;
    // The path column is hidden in both views and is left out of the sum.
    const QList<int> fitted = flat ? QList<int> { 1, 3, 4, 5 } : QList<int> { 2, 3, 4 };
    int used = vsUpdating->columnWidth(0);
    for (int c : fitted) {
        vsUpdating->resizeColumnToContents(c);
        used += vsUpdating->columnWidth(c);
    }
    // The content column takes what is left. With a viewport of 490, the mark at 18 and fitted
    // columns of 80, 90 and 60, used is 248 and the column gets 237. When less than 60 is left it
    // stays at 60, and the columns run past the viewport.
    vsUpdating->setColumnWidth(wide, std::max(60, vsUpdating->viewport()->width() - used - 5));
}

void frmLastUpdating::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The content width depends on the viewport, so it is worked out again after the base class
    // has handled the new size.
    layoutGrid();
}

bool frmLastUpdating::IsGroupRow(const QTreeWidgetItem* row) const
{
    return row && row->data(0, kGroupFlagRole).toBool();
}

bool frmLastUpdating::IsGroupExpanded(const QTreeWidgetItem* row) const
{
    return IsGroupRow(row) && row->isExpanded();
}

void frmLastUpdating::SetGroupExpanded(QTreeWidgetItem* row, bool expanded)
{
    if (!IsGroupRow(row))
        return;
    row->setExpanded(expanded);
    // Set here as well as by the signals, since no signal comes when the row is already in the
    // wanted state.
    row->setIcon(0, expanded ? minusMark() : plusMark());
}

void frmLastUpdating::toggleGroup(QTreeWidgetItem* row)
{
    SetGroupExpanded(row, !IsGroupExpanded(row));
}

int frmLastUpdating::pathColumn() const
{
    return m_DisplayMode == FlatList ? 6 : 5;
}

void frmLastUpdating::zoom(double step)
{
    // The limits are tested before the step. Sizes move by 0.5 from 9, so they land exactly on 8
    // and 15 and never pass them: 14.5 becomes 15, and the next "+" does nothing.
    if ((step > 0 && m_fontSize >= kLargestFontSize) || (step < 0 && m_fontSize <= kSmallestFontSize))
        return;
    m_fontSize += step;
    QFont font = vsUpdating->font();
    font.setPointSizeF(m_fontSize);
    vsUpdating->setFont(font);
    // Header rows occur only at the top level, so children need no visit; they follow the
    // outline's font.
    for (int i = 0; i < vsUpdating->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = vsUpdating->topLevelItem(i);
        if (IsGroupRow(row)) {
            QFont bold = font;
            bold.setBold(true);
            row->setFont(0, bold);
        }
    }
    layoutGrid();
}

void frmLastUpdating::viewInExplorer()
{
    QTreeWidgetItem* row = vsUpdating->currentItem();
    // A header row has no path, and an empty outline has no current row.
    if (!row || IsGroupRow(row))
        return;
    // The file goes to the desktop as a local file: its path is never read as a command line.
    QDesktopServices::openUrl(QUrl::fromLocalFile(row->text(pathColumn())));
}

void frmLastUpdating::onDisplayByGroup()
{
    mnuDisplayByGroup->setChecked(!mnuDisplayByGroup->isChecked());
    if (mnuDisplayByGroup->isChecked()) {
        // The check marks of the two groupings are left alone while the flat list is shown, so
        // switching grouping back on returns to the one chosen before.
        mnuDisplayByIssueID->setEnabled(true);
        mnuDisplayByCatalog->setEnabled(true);
        if (mnuDisplayByIssueID->isChecked()) {
            m_DisplayMode = ByIssueTime;
            ShowByIssueTime();
        } else {
            m_DisplayMode = ByCatalog;
            ShowByCatalog();
        }
    } else {
        // Disabled entries cannot be triggered, so a grouping cannot be chosen while the flat list
        // is shown.
        mnuDisplayByIssueID->setEnabled(false);
        mnuDisplayByCatalog->setEnabled(false);
        m_DisplayMode = FlatList;
        ShowFlatList();
    }
}

void frmLastUpdating::onDisplayByIssueID()
{
    chooseGrouping(false);
}

void frmLastUpdating::onDisplayByCatalog()
{
    chooseGrouping(true);
}

void frmLastUpdating::chooseGrouping(bool byCatalog)
{
    QAction* chosen = byCatalog ? mnuDisplayByCatalog : mnuDisplayByIssueID;
    // Choosing the current grouping again does nothing, which also keeps the zoom and the
    // collapsed groups.
    if (chosen->isChecked())
        return;
    (byCatalog ? mnuDisplayByIssueID : mnuDisplayByCatalog)->setChecked(false);
    chosen->setChecked(true);
    m_DisplayMode = byCatalog ? ByCatalog : ByIssueTime;
    showGrouped(byCatalog);
}

bool frmLastUpdating::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vsUpdating && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F5) {
            viewInExplorer();
            return false;
        }
        // The outline's own use of "+" and "-" (expanding the current row) would fight the zoom.
        if (key->text() == u"+") {
            zoom(0.5);
            return true;
        }
        if (key->text() == u"-") {
            zoom(-0.5);
            return true;
        }
    } else if (watched == vsUpdating->header()->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Columns can be dragged, so the position is turned into a logical index.
        const int column = vsUpdating->header()->logicalIndexAt(mouse->position().toPoint());
        // Column 0 holds the menu mark, never a sort key; the grouped views have sorting off.
        if (column == 0) {
            mnuPop->popup(mouse->globalPosition().toPoint());
            return true;
        }
    } else if (watched == vsUpdating->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            QTreeWidgetItem* row = vsUpdating->itemAt(at);
            // A header row spans all columns, so the header, not the row, tells whether the click
            // fell on the mark.
            const int column = vsUpdating->header()->logicalIndexAt(at.x());
            if (IsGroupRow(row) && mouse->button() == Qt::LeftButton) {
                const bool onMark = column == 0;
                // The mark reacts to a press and the rest of the row to a double click. A double
                // click on the mark sends a press and then a double click; the second is ignored,
                // so the group toggles once.
                if ((event->type() == QEvent::MouseButtonPress && onMark)
                    || (event->type() == QEvent::MouseButtonDblClick && !onMark))
                    toggleGroup(row);
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const Qt::CursorShape shape = IsGroupRow(vsUpdating->itemAt(mouse->position().toPoint()))
                ? Qt::PointingHandCursor
                : Qt::ArrowCursor;
            // Moves arrive in quick succession, so the cursor is set only when its shape changes.
            if (vsUpdating->viewport()->cursor().shape() != shape)
                vsUpdating->viewport()->setCursor(shape);
        }
    }
    // Clicks on rows are not consumed above, so the outline still selects the row that was
    // clicked.
    return QDialog::eventFilter(watched, event);
}
