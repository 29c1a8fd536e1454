#pragma once

#include <QStringList>

class QWidget;

// Whether an operator can read a window as it is drawn.

// The contrast (1 to 21, as the web's accessibility guidelines count it) between the colour the
// widget draws its text in and the colour of its box, both from its palette in the state it is in
// (disabled, active or inactive), as the style draws it.
double TextContrast(const QWidget* widget);

// What an operator cannot read whole in a window as it stands, measured with the font metrics of
// each widget against the room it has: captions and labels narrower or lower than their text (or
// reaching out of the widget that holds them), texts of buttons and group boxes wider than their
// room, column headers whose caption does not fit its column or lies partly outside the list, tool
// bar buttons pushed out of their bar, tabs whose caption is elided, captioned widgets lying over one
// another, and cells of a list elided without the whole text as their tool tip. Each entry names the
// widget and the text. Empty when everything can be read.
QStringList CutTexts(QWidget* window);
