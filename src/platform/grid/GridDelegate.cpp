#include "platform/grid/GridDelegate.h"

#include "platform/grid/GridModel.h"
#include "platform/grid/GridValidators.h"
#include "platform/widgets/LibText.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <optional>

GridDelegate::GridDelegate(const GridModel* model, QObject* keyWatcher, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_keyWatcher(keyWatcher)
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const GridColumn& column = m_model->column(index.column() + 1);
    auto* self = const_cast<GridDelegate*>(this); // commitData is a signal of the non-const delegate
    QWidget* editor = nullptr;
    if (column.type == GridCellType::CheckBox)
        return nullptr;
    if (column.type == GridCellType::Combo) {
        auto* combo = new QComboBox(parent);
        combo->addItems(column.items);
        connect(combo, &QComboBox::activated, self, [self, combo] { emit self->commitData(combo); });
        editor = combo;
    } else {
        // The editors' text box: a number or time cell takes a paste as its box does (blanks around
        // it dropped, a refusal said in a tip).
        auto* line = new LibText(parent);
        line->setFrame(false);
        if (column.type == GridCellType::Text && column.maxLength > 0)
            line->setMaxLength(column.maxLength);
        if (column.type == GridCellType::Number)
            line->setValidator(new NumberValidator(column.decimals, column.minimum, column.maximum, line));
        if (column.type == GridCellType::Time)
            line->setValidator(new TimeValidator(line));
        connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
        editor = line;
    }
    editor->installEventFilter(m_keyWatcher);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        combo->setCurrentIndex(combo->findText(text));
        return;
    }
    auto* line = static_cast<QLineEdit*>(editor);
    if (line->text() != text) // a write-through must not move the caret
        line->setText(text);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText());
        return;
    }
    // A text on its way (an hour typed over, "09:3") goes into the cell too: the cell shows what the
    // operator sees, and the save judges it rather than writing the text the cell held before.
    auto* line = static_cast<QLineEdit*>(editor);
    model->setData(index, line->text());
}

// A text on its way ("08:3", "12.") leaves its cell by Enter, Tab and Shift+Tab as a whole one does: the
// cell keeps it (the grid says so, the save refuses it), and Tab and Shift+Tab go on to the next cell or
// out of the grid. Qt's own handling keeps the editor open on Tab, so the keys meant for the next cell
// would run into this one.
bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* line = qobject_cast<QLineEdit*>(object);
    if (line && event->type() == QEvent::KeyPress && line->validator() && !line->hasAcceptableInput()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & Qt::ControlModifier); // Ctrl+Tab is the tab control's
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        std::optional<EndEditHint> hint;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            hint = QAbstractItemDelegate::SubmitModelCache;
        else if (tab)
            hint = back ? QAbstractItemDelegate::EditPreviousItem : QAbstractItemDelegate::EditNextItem;
        if (hint) {
            emit commitData(line);
            emit closeEditor(line, *hint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
