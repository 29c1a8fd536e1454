#pragma once

class QWidget;

// Fields that show a record but may not be edited (yet): while a window browses its records, and
// for the key of a record being modified. Such a field is read-only, never disabled, so its text
// keeps the normal colour on a box of the window's colour that tells it is not open; the operator
// can still select and copy it. Text boxes, number boxes and editable lists take the read-only
// state of their own; check boxes, option buttons and drop-down lists ignore the mouse and the
// keys that would change them. The one way every window shows a record it does not let edit.
//
// A field inside a disabled frame is drawn disabled whatever is set here: the window leaves the
// frame enabled.
void SetFieldReadOnly(QWidget* field, bool readOnly);
// Every field inside the pane (the pane itself when it is a field).
void SetFieldsReadOnly(QWidget* pane, bool readOnly);
bool IsFieldReadOnly(const QWidget* field);
