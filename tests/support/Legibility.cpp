/*
 * Walks the visible widgets of one window and measures captions, buttons, tabs, column headers and
 * list cells against the room they have, collecting a sentence for each text that does not fit.
 * CutTexts runs the walk and owns the list of sentences; the checks of Survey append to it through
 * a reference. Sizes are read from the layout as it stands, so the window has to be shown and laid
 * out first: hidden or empty widgets are passed over. TextContrast stands apart and works from one
 * widget's palette alone.
 */
#include "support/Legibility.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <cmath>

namespace {

// The class name stands in for a missing object name, so that a message still points at some kind
// of widget.
QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The text as shown: access-key marks dropped.
QString shownText(QString text)
{
    // A doubled ampersand is a literal one, so it is parked as U+0001 while the single marks are
    // removed and then put back: "Save && &Quit" becomes "Save & Quit".
    text.replace(QLatin1String("&&"), QString(QChar(1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

// The width of the widest line, since a line break adds height and not width; an empty text gives
// 0.
int textWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// isVisible is true only when the ancestors are shown too, but it stays true for a widget lying
// outside its parent or under another, which the geometry checks depend on.
bool shown(const QWidget* widget)
{
    return widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

// A widget inside a list or a scrolled pane is read by scrolling.
bool scrolled(const QWidget* widget)
{
    // Looks for an ancestor that is itself a child of a scroll area, normally its viewport. The
    // search begins at the parent, so the link between a scroll area and its own direct child does
    // not count for that child. A tool bar sitting directly in a scroll area is not taken for a
    // scrolled pane.
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up->parentWidget()) && !qobject_cast<const QToolBar*>(up))
            return true;
    return false;
}

// Relative luminance, 0 for black and 1 for white. The sRGB curve of each channel is undone first,
// because the weights, which add up to 1, hold for linear light.
double luminance(const QColor& colour)
{
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// Keeps no results of its own: the list belongs to the caller and must outlive the object. One
// widget can add several entries.
class Survey
{
public:
    explicit Survey(QStringList& faults)
        : m_faults(faults)
    {
    }

    void label(QLabel* label)
    {
        const QString text = label->text();
        // An empty label or one that shows a picture has no text to measure.
        if (text.isEmpty() || !label->pixmap().isNull())
            return;
        if (label->wordWrap()) {
            // A wrapped label trades width for lines, so what counts is the height its text needs
            // at the present width.
            if (label->heightForWidth(label->width()) > label->height())
                fault(label, text, QStringLiteral("is lower than its wrapped text"));
        } else if (label->sizeHint().width() > label->width() || label->sizeHint().height() > label->height()) {
            fault(label, text, QStringLiteral("is smaller than its text"));
        }
        // A label large enough for its text can still be cut by the edge of its parent.
        insideParent(label, text);
    }

    void button(QAbstractButton* button)
    {
        const QString text = shownText(button->text());
        // Buttons in a tool bar are left to toolBar, which asks whether the bar shows them at all.
        if (text.isEmpty() || qobject_cast<QToolBar*>(button->parentWidget()))
            return;
        // The style is asked how much room it leaves for the contents, because frames, check marks
        // and margins differ between styles.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QStyle::SubElement contents;
        int need = textWidth(button->fontMetrics(), text);
        if (qobject_cast<QPushButton*>(button)) {
            contents = QStyle::SE_PushButtonContents;
            // Icon and text share the contents rectangle: a 16 pixel icon beside a text of 50
            // pixels needs 16 + 4 + 50 = 70.
            if (!button->icon().isNull())
                need += button->iconSize().width() + 4;
        } else if (qobject_cast<QCheckBox*>(button)) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<QRadioButton*>(button)) {
            contents = QStyle::SE_RadioButtonContents;
        } else {
            // For other buttons, such as a tool button outside a bar, the width they ask for is
            // compared in place of a contents rectangle.
            if (button->sizeHint().width() > button->width())
                fault(button, text, QStringLiteral("is narrower than its text"));
            return;
        }
        if (need > button->style()->subElementRect(contents, &option, button).width())
            fault(button, text, QStringLiteral("is narrower than its text"));
        insideParent(button, text);
    }

    void groupBox(QGroupBox* box)
    {
        if (box->title().isEmpty())
            return;
        // initFrom fills only the general fields, such as state, rectangle and palette; what the
        // style reads to place the title has to be set here.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = box->alignment();
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // right() is the last pixel inside a rectangle, so in a box 200 pixels wide a title may
        // end at 199.
        if (title.left() < 0 || title.right() > box->rect().right())
            fault(box, box->title(), QStringLiteral("is narrower than its title"));
    }

    // Every tab shows its caption whole: a tab bar narrower than its tabs elides them ("系…").
    void tabBar(QTabBar* bar)
    {
        // The space the style keeps beside a caption counts as needed: with a padding of 24, a
        // caption of 60 pixels is reported in a tab of 83 and passes in one of 84.
        const int padding = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int tab = 0; tab < bar->count(); ++tab) {
            const QString text = shownText(bar->tabText(tab));
            if (bar->isTabVisible(tab) && bar->tabRect(tab).width() < textWidth(bar->fontMetrics(), text) + padding)
                fault(bar, text, QStringLiteral("cuts its tab"));
        }
    }
    void toolBar(QToolBar* bar)
    {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QWidget* widget = bar->widgetForAction(action);
            // A bar that is too short hides the buttons it has no room for, so a visible action
            // whose widget is not visible has been pushed out.
            if (!widget || !widget->isVisible())
                fault(bar, shownText(action->text()), QStringLiteral("has no room for the button"));
        }
        insideParent(bar, QString());
    }

    void headers(QAbstractItemView* view)
    {
        QHeaderView* header = nullptr;
        if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        else if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        // Views other than tables and trees leave the pointer null; a header that is hidden or has
        // no model has no captions to judge.
        if (!header || !shown(header) || !header->model())
            return;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int room = header->viewport()->width();
        for (int section = 0; section < header->count(); ++section) {
            const int size = header->sectionSize(section);
            const int at = header->sectionViewportPosition(section);
            // Sections that begin left of the viewport or past its right edge are passed over. One
            // that begins inside and runs out on the right is still judged.
            if (header->isSectionHidden(section) || size <= 0 || at < 0 || at >= room)
                continue;
            const QString caption = header->model()->headerData(section, Qt::Horizontal).toString();
            if (caption.isEmpty())
                continue;
            const int width = textWidth(header->fontMetrics(), caption);
            const bool centred = header->defaultAlignment() & Qt::AlignHCenter;
            // The right end of the caption in viewport coordinates. For a section of 100 pixels at
            // 200 and a caption of 40, centred text ends at 200 + 70 = 270; otherwise, with a
            // margin of 4, it ends at 244.
            const int textEnd = centred ? at + (size + width) / 2 : at + margin + width;
            // A grid wider than its place scrolls to its further columns; its last one shows whole.
            if (width + 2 * margin > size)
                fault(view, caption, QStringLiteral("has a column narrower than its header"));
            else if (textEnd > room && lastShownSection(header) == section)
                fault(view, caption, QStringLiteral("shows its last column header partly"));
        }
    }

    // The cells of the rows in view: a text wider than its cell is elided, and then its tool tip
    // holds it whole; a number is never elided.
    void cells(QAbstractItemView* view)
    {
        const QAbstractItemModel* model = view->model();
        if (!model || !shown(view))
            return;
        const QRect area = view->viewport()->rect();
        // Rows are counted under the view's root index, which may lie below the top of the model.
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row) {
            for (int col = 0; col < model->columnCount(root); ++col) {
                const QModelIndex index = model->index(row, col, root);
                const QRect cell = view->visualRect(index);
                // A cell at the edge of a grid is read by scrolling to it; a list entry reaching
                // out of its list is cut.
                if (!cell.isValid() || !area.intersects(cell))
                    continue;
                if (!qobject_cast<QListView*>(view) && (cell.left() < area.left() || cell.right() > area.right()))
                    continue;
                const QString text = index.data().toString();
                if (text.isEmpty())
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view->viewport());
                // initFrom leaves the font and the icon size of an item option alone, and the size
                // hint depends on both.
                option.font = view->font();
                option.rect = cell;
                option.decorationSize = view->iconSize();
                // A standard delegate gives the width of the whole entry, icon and check mark
                // included, whatever delegate the view itself uses.
                static const QStyledItemDelegate plain;
                const int need = plain.sizeHint(option, index).width();
                // Both edges are inclusive, hence the + 1: a cell from 10 to 109 has 100 pixels.
                // For a list entry that runs past the viewport, the room ends at the viewport's
                // edge.
                const int room = std::min(cell.right(), area.right()) - cell.left() + 1;
                if (need <= room)
                    continue;
                bool number = false;
                text.trimmed().toDouble(&number);
                if (number)
                    fault(view, text, QStringLiteral("cuts a number in row %1, column %2").arg(row + 1).arg(col + 1));
                else if (toolTipAt(view, cell.center()) != text)
                    fault(view, text,
                        QStringLiteral("cuts an entry without a tool tip in row %1, column %2")
                            .arg(row + 1)
                            .arg(col + 1));
            }
        }
    }

    // Captioned widgets of one parent never lie over one another.
    void overlaps(QWidget* parent)
    {
        QList<QWidget*> captioned;
        // Only direct children are compared, because their geometries share the coordinates of
        // this parent; a child that is a window is placed on the screen and drops out.
        for (QWidget* child : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!shown(child) || child->isWindow())
                continue;
            auto* label = qobject_cast<QLabel*>(child);
            auto* button = qobject_cast<QAbstractButton*>(child);
            if ((label && !label->text().isEmpty()) || (button && !button->text().isEmpty())
                || qobject_cast<QToolBar*>(child) || qobject_cast<QGroupBox*>(child))
                captioned.append(child);
        }
        // Each pair is compared once. Rectangles that merely touch share no pixel and do not
        // intersect, so close neighbours pass.
        for (int i = 0; i < captioned.size(); ++i)
            for (int j = i + 1; j < captioned.size(); ++j)
                if (captioned[i]->geometry().intersects(captioned[j]->geometry()))
                    m_faults << QStringLiteral("%1 and %2 lie over one another")
                                    .arg(nameOf(captioned[i]), nameOf(captioned[j]));
    }

private:
    static int lastShownSection(const QHeaderView* header)
    {
        // Goes by visual position, since columns may have been moved and the last logical one need
        // not stand last. The result -1 matches no section.
        for (int visual = header->count() - 1; visual >= 0; --visual) {
            const int section = header->logicalIndex(visual);
            if (!header->isSectionHidden(section) && header->sectionSize(section) > 0)
                return section;
        }
        return -1;
    }

    // The tool tip the view shows when the pointer rests at the place.
    static QString toolTipAt(QAbstractItemView* view, const QPoint& place)
    {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, place, view->viewport()->mapToGlobal(place));
        // A sent event is handled before the call returns, so the tip can be read on the next line
        // without resting a pointer there.
        QCoreApplication::sendEvent(view->viewport(), &help);
        const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return tip;
    }

    void insideParent(QWidget* widget, const QString& text)
    {
        // The geometry of a child and the rect of its parent use the same coordinates, so they
        // compare directly. Windows are placed on the screen and scrolled content may reach past
        // its parent, so both are exempt.
        const QWidget* parent = widget->parentWidget();
        if (parent && !widget->isWindow() && !scrolled(widget) && !parent->rect().contains(widget->geometry()))
            fault(widget, text, QStringLiteral("reaches out of %1").arg(nameOf(parent)));
    }

    void fault(const QWidget* widget, const QString& text, const QString& what)
    {
        // All three values go into one arg call, so a "%1" inside a widget's text is not taken for
        // a placeholder.
        m_faults << QStringLiteral("%1 \"%2\" %3").arg(nameOf(widget), text, what);
    }

    QStringList& m_faults;
};

} // namespace

double TextContrast(const QWidget* widget)
{
    // A style may change the palette while polishing a widget, which otherwise happens when it is
    // first shown, so the colours are read after it.
    const_cast<QWidget*>(widget)->ensurePolished();
    const QPalette::ColorGroup group = !widget->isEnabled() ? QPalette::Disabled
        : widget->isActiveWindow()                          ? QPalette::Active
                                                            : QPalette::Inactive;
    const double text = luminance(widget->palette().color(group, widget->foregroundRole()));
    const double box = luminance(widget->palette().color(group, widget->backgroundRole()));
    // The lighter goes over the darker, so light on dark and dark on light score alike. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(text, box) + 0.05) / (std::min(text, box) + 0.05);
}

QStringList CutTexts(QWidget* window)
{
    QStringList faults;
    Survey survey(faults);
    // findChildren does not return the window itself, so it is put in front.
    QList<QWidget*> widgets { window };
    widgets += window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        // The search also descends into child windows such as dialogs, whose widgets belong to
        // another window.
        if (!shown(widget) || widget->window() != window->window())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            survey.label(label);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            survey.button(button);
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            survey.groupBox(box);
        else if (auto* bar = qobject_cast<QToolBar*>(widget))
            survey.toolBar(bar);
        else if (auto* tabs = qobject_cast<QTabBar*>(widget))
            survey.tabBar(tabs);
        // A header is an item view as well, but its captions are judged through the view that owns
        // it.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && !qobject_cast<QHeaderView*>(view)) {
            survey.headers(view);
            survey.cells(view);
        }
        // Run with each shown widget as the parent, so siblings are compared at every level of the
        // window.
        survey.overlaps(widget);
    }
    return faults;
}
