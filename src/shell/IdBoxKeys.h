#pragma once

#include <QString>

// The key rule of the operator-id box: an id has at most four characters (the length the operator
// editor accepts), typing over a selection is always allowed, and Enter moves on to the password.

enum class IdBoxKey
{
    Pass, // the box takes the key
    Swallow, // the key is dropped
    ToPassword // the focus moves to the password box
};

// What a typed character does, given the box's text and whether any of it is selected. Backspace
// (8) and the full stop always pass; Enter (13) moves on when the box holds text.
IdBoxKey IdBoxKeyAction(QChar typed, const QString& boxText, bool hasSelection);
