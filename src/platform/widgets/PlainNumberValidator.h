#pragma once

#include <QValidator>

// The rule of a number box whose column holds a number without a sign: ASCII digits only, at most
// integerDigits of them before the point and decimals after it (no point at all when decimals is 0).
// A line edit runs it on every change of its text however the text arrives: typed, committed at once
// by an input method, pasted or dropped; a change that breaks it is undone whole. Full-width and other
// scripts' digits, signs, units and spelled numbers never pass. Text the program puts into the box (a
// stored value) is not judged here; the save checks what it writes.
class PlainNumberValidator : public QValidator
{
public:
    PlainNumberValidator(int integerDigits, int decimals, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    int m_integerDigits;
    int m_decimals;
};
