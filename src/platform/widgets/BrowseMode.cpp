/*
 * Closes and reopens entry fields according to their widget type. Text and number boxes get Qt's
 * own read-only state and a changed palette, while buttons and combo boxes get an event filter
 * that one shared object provides. Each call first records the wanted state in a dynamic property,
 * which is what IsFieldReadOnly reads; labels and frames met on the way through a pane therefore
 * carry it too, though nothing else about them changes.
 */
#include "platform/widgets/BrowseMode.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const char* const kReadOnlyProperty = "ostrelFieldReadOnly";

// Swallows what would change a check box, an option button or a drop-down list: mouse clicks and
// wheel turns, the keys that tick or open them, and their access keys. Tab still moves on.
class ChangeBlocker : public QObject
{
public:
    using QObject::QObject;

    static ChangeBlocker* instance()
    {
        // Created at first use and owned by the application object, so the first call has to come
        // after that object exists.
        static auto* blocker = new ChangeBlocker(QCoreApplication::instance());
        return blocker;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        // An access key such as Alt+A arrives as a Shortcut event and not as a key press, so the
        // key test below would miss it.
        case QEvent::Shortcut:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Returning true ends the event here: a swallowed key does not travel on to the parent
            // widget either.
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// The box of a read-only text field takes the window's colour; its text keeps the normal one.
void showBoxAsClosed(QWidget* field, bool closed)
{
    // The colours come from the application's palette for this kind of widget, not from the field,
    // so closing a field twice or reopening it starts from the same values.
    const QPalette normal = QApplication::palette(field);
    QPalette palette = field->palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        palette.setBrush(group, QPalette::Base, normal.brush(group, closed ? QPalette::Window : QPalette::Base));
        palette.setBrush(group, QPalette::Text, normal.brush(closed ? QPalette::Active : group, QPalette::Text));
    }
    field->setPalette(palette);
}

} // namespace

void SetFieldReadOnly(QWidget* field, bool readOnly)
{
    if (!field)
        return;
    field->setProperty(kReadOnlyProperty, readOnly);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setReadOnly(readOnly);
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        text->setReadOnly(readOnly);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->setReadOnly(readOnly);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->setReadOnly(readOnly);
    } else if (qobject_cast<QAbstractButton*>(field) || qobject_cast<QComboBox*>(field)) {
        if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
            combo->lineEdit()->setReadOnly(readOnly);
        // The line edit inside an editable combo box receives mouse events of its own, so the
        // filter must sit on both widgets. For other fields the second place stays null and is
        // skipped.
        QWidget* receivers[] = { field, nullptr };
        if (auto* combo = qobject_cast<QComboBox*>(field))
            receivers[1] = combo->lineEdit();
        for (QWidget* receiver : receivers) {
            if (!receiver)
                continue;
            // Removed in both cases: this alone reopens the field when readOnly is false, and it
            // does nothing when no filter was installed.
            receiver->removeEventFilter(ChangeBlocker::instance());
            if (readOnly)
                receiver->installEventFilter(ChangeBlocker::instance());
        }
        return;
    } else {
        return;
    }
    // Text and number boxes get here; the other widgets have returned above and keep their
    // palette.
    showBoxAsClosed(field, readOnly);
}

void SetFieldsReadOnly(QWidget* pane, bool readOnly)
{
    if (!pane)
        return;
    SetFieldReadOnly(pane, readOnly);
    // The search goes through all levels, so the line edit inside an editable combo box is also
    // handled as a text box and takes the closed colour.
    for (QWidget* field : pane->findChildren<QWidget*>())
        SetFieldReadOnly(field, readOnly);
}

bool IsFieldReadOnly(const QWidget* field)
{
    return field && field->property(kReadOnlyProperty).toBool();
}
