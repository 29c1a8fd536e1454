#pragma once

class QScrollArea;
class QWidget;

// A dialog's body that fits any screen and any font: shown whole where the screen has room for it, and
// scrolled up and down inside the dialog where it has not, so that the buttons under it stay in view and
// the dialog can be made lower than its body. The area asks for the body's whole size and is never
// narrower than the body needs (with the room of its scroll bar while it scrolls), so nothing is cut at
// the side; the window's placement shrinks the dialog to the screen. The caller puts the area in the
// dialog's layout above its buttons, with the stretch. Tab to a box out of view scrolls it into view.
QScrollArea* ScrollWhenTooLarge(QWidget* body);
