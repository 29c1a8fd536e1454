/*
 * Installs the tab-changing keys as shortcuts on a scope widget, the tab control itself or a whole
 * dialog; each carries a step of 1 or -1 that showNeighbour turns into the next usable tab.
 */
#include "platform/widgets/TabKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>

namespace {

void showNeighbour(QTabWidget& tabs, int step)
{
    const int count = tabs.count();
    for (int i = 1; i < count; ++i) {
        // The second modulo brings a negative remainder back into range: from tab 0 of 4 with step
        // -1, -1 becomes 3.
        const int tab = ((tabs.currentIndex() + step * i) % count + count) % count;
        if (tabs.isTabEnabled(tab) && tabs.isTabVisible(tab)) {
            tabs.setCurrentIndex(tab);
            return;
        }
    }
}

// The keys, while the focus is anywhere in scope.
void changeTabsByKeysIn(QTabWidget& tabs, QWidget& scope)
{
    const std::pair<QKeyCombination, int> keys[] = {
        { Qt::CTRL | Qt::Key_Tab, 1 },
        { Qt::CTRL | Qt::Key_PageDown, 1 },
        { Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1 },
        { Qt::CTRL | Qt::Key_PageUp, -1 },
    };
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), &scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // With tabs as context the connection ends with the tab control, even if the dialog owning
        // the shortcut lives on.
        QObject::connect(shortcut, &QShortcut::activated, &tabs, [&tabs, step = step] { showNeighbour(tabs, step); });
    }
}

} // namespace

void ChangeTabsByKeysFromPages(QTabWidget& tabs)
{
    changeTabsByKeysIn(tabs, tabs);
}

void ChangeTabsByKeysFromDialog(QTabWidget& tabs, QWidget& dialog)
{
    changeTabsByKeysIn(tabs, dialog);
}
