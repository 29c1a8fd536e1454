#pragma once

#include <QString>
#include <QValidator>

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

// The rule of the id box however its text arrives (typed, committed at once by an input method,
// pasted, dropped): the id without its surrounding blanks fits the operator column's four GBK bytes, so
// "ABCD" and "中文" pass and a fifth character, or a third Chinese one, does not. A full stop is left out
// of the count, as the key rule lets it pass always.
class IdBoxValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
