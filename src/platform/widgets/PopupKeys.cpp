#include "platform/widgets/PopupKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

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
        // Accepted: no shortcut is matched, and the key goes to the popup as a key press.
        key->accept();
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
