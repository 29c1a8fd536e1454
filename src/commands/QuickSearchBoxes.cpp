/*
 * Ties the main window's two quick-search boxes to the module windows that do the searching. A
 * changed publisher text or field marks the publisher window, Enter in a box runs its module's
 * "Search", and typing switches the toolbar button. The module window is looked up again at each
 * event, so no pointer to it is kept here.
 */
#include "commands/QuickSearchBoxes.h"

#include "core/TextHelpers.h"
#include "platform/widgets/CommandBar.h"
#include "shell/ModuleWindow.h"
#include "shell/WindowRegistry.h"
#include "shell/frmMain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString kPublisherModule = QStringLiteral("Press");
const QString kWordModule = QStringLiteral("Word");

void markPublisherSearchChanged()
{
    // The cast goes sideways from ModuleWindow to PublisherQuickSearch, so it has to be dynamic; a
    // null window or one of another class gives null and nothing is marked.
    if (auto* press = dynamic_cast<PublisherQuickSearch*>(SharedModuleWindow(kPublisherModule)))
        press->blnChanged = true;
}

// Watches the key presses and releases of the two text boxes; it never takes a key away from them.
class QuickSearchKeys : public QObject
{
public:
    explicit QuickSearchKeys(frmMain& main)
        : QObject(&main)
        , m_main(main)
    {
        main.txtInputPress->installEventFilter(this);
        main.txtInputWord->installEventFilter(this);
        // Search follows the text however it changed: typed, pasted, dropped or from an input method.
        for (QLineEdit* box : { main.txtInputPress, main.txtInputWord })
            connect(box, &QLineEdit::textEdited, this, [this](const QString& text) { enableSearchButton(text); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box)
            return false;
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event)))
            runSearch(box == m_main.txtInputPress ? kPublisherModule : kWordModule);
        return false;
    }

private:
    static bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

    static void runSearch(const QString& moduleKey)
    {
        if (ModuleWindow* window = SharedModuleWindow(moduleKey))
            window->subOperate(QStringLiteral("Search"), 0);
    }

    void enableSearchButton(const QString& text)
    {
        if (CommandItem* search = m_main.tbToolbar->item(QStringLiteral("Search")))
            search->setEnabled(!TrimBlanks(text).isEmpty());
    }

    frmMain& m_main;
};

} // namespace

void ConnectQuickSearchBoxes(frmMain& main)
{
    // textChanged also fires when code sets the text, unlike the textEdited signal that drives the
    // "Search" button.
    QObject::connect(main.txtInputPress, &QLineEdit::textChanged, &main, [] { markPublisherSearchChanged(); });
    QObject::connect(main.cmbSearchPress, &QComboBox::currentIndexChanged, &main, [] { markPublisherSearchChanged(); });
    // Owned by the main window as its QObject parent, so it needs no delete here.
    new QuickSearchKeys(main);
}
