/*
 * Keeps the last word for a box in a dynamic property of the widget itself, so it can be read back
 * without a table on the side and goes when the widget goes.
 */
#include "platform/widgets/BoxWord.h"

#include <QToolTip>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kWordProperty[] = "ostrelBoxWord";

} // namespace

void ShowBoxWord(QWidget* box, const QString& word)
{
    if (!box)
        return;
    box->setProperty(kWordProperty, word);
    box->setStatusTip(word);
    // The point (0, height) is the box's lower left corner, so the tip is anchored there; an empty
    // word hides a tip that is showing.
    QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), word, box);
}

QString BoxWord(const QWidget* box)
{
    return box ? box->property(kWordProperty).toString() : QString();
}

QString TrimPastedBlanks(const QString& text)
{
    return text.trimmed(); // every QChar::isSpace at both ends, the full-width space among them
}
