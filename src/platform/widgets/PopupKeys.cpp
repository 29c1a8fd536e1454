#include "platform/widgets/PopupKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>

namespace {

// The drop-down list whose open list the popup is, or nullptr.
QComboBox* listOfPopup(QWidget* popup)
{
    auto* list = qobject_cast<QComboBox*>(popup->parentWidget());
    return list && list->view() && list->view()->window() == popup ? list : nullptr;
}

bool closesList(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Enter || key->key() == Qt::Key_Return || key->key() == Qt::Key_F4)
        return mods == Qt::NoModifier;
    return (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && mods == Qt::AltModifier;
}

// The list takes the entry reached as a click on it would: the list's own handling of Return, which
// sets the entry and tells the window of the choice (activated).
void takeEntryReached(QComboBox* list, QWidget* popup)
{
    QAbstractItemView* view = list->view();
    QKeyEvent take(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    static_cast<QObject*>(popup)->eventFilter(view, &take);
    if (list->view()->isVisible()) // nothing reached, or an entry that is off
        list->hidePopup();
}

class PopupKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (qobject_cast<QMenu*>(popup) && !key->matches(QKeySequence::Cancel))
            return false;
        // Accepted: no shortcut is matched, and the key goes to the popup as a key press. The keys a
        // drop-down list acts on in this event are handed to it here, before any shortcut could be.
        key->accept();
        if (QComboBox* list = listOfPopup(popup); list && closesList(key))
            takeEntryReached(list, popup);
        return true;
    }
};

constexpr char kName[] = "ostrelPopupKeys";

} // namespace

void KeepKeysForOpenPopups()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<PopupKeys*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
        return;
    auto* keys = new PopupKeys(app);
    keys->setObjectName(QString::fromLatin1(kName));
    app->installEventFilter(keys);
}
