#pragma once

#include <QValidator>

// Input through a mask of the editors' text boxes: "#" stands for one digit, every other
// character for itself ("#####", "###.##", "####-##-##", "##"). Each run of "#" takes up to its
// length in digits, so "###.##" takes "12.5" and "####-##-##" takes "2024-1"; when a run is full
// the next digit brings the separator with it ("20240" becomes "2024-0"). A complete text fills
// every run. Without a mask, the digits mode takes digits only and the date mode digits and "-".
// The mask "####-##-##" is a date: a month from 01 to 12 and a day from 01 to 31 are the only ones
// taken. Any part may be typed over in place: a run emptied or cut short ("2026-0-24" while the month
// is retyped, after a Backspace) is a text on its way, and so is a whole date the calendar lacks
// (2023-02-29 while the day is still to be corrected); such a text is Intermediate, never complete,
// and is judged when the box is left or saved (IsCalendarDate).
//
// Only the operator's own input is shaped. While shaping is off (a text the program put into
// the box) the text is judged as it stands and never rewritten: a stored 1000 in a "###.##" box
// stays 1000 rather than turning into 100.0, and is written back as it was unless the operator
// edits it.
class MaskValidator : public QValidator
{
public:
    enum class Mode
    {
        Any = 0,
        Digits = 1,
        Date = 2
    };

    MaskValidator(const QString& mask, Mode mode, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

    // "yyyy-MM-dd" of a day the calendar has (2024-02-29, not 2023-02-29 nor 2024-02-30).
    static bool IsCalendarDate(const QString& text);
    bool isDateMask() const;

    bool shapes() const { return m_shapes; }
    void setShapes(bool shapes) { m_shapes = shapes; }

private:
    State validateByMode(const QString& input) const;
    State shape(QString& input, int& pos) const;
    // For a date mask: Invalid when a complete month or day cannot be; Intermediate for a whole date the
    // calendar lacks.
    State checkDate(const QString& shaped, State state) const;

    QString m_mask;
    Mode m_mode;
    QList<int> m_runs; // digits of each run of "#"
    QList<QChar> m_separators; // the character after each run but the last
    bool m_shapes = true;
};
