#pragma once

#include "platform/widgets/MaskValidator.h"

#include <QLineEdit>

// The editors' text box: a line edit with an optional input mask ("#" a digit, anything else
// itself; see MaskValidator) and a text mode (0 any text, 1 digits, 2 a date). The mask only
// guides typing: the program may put any stored text into the box, which shows it as it is, not
// reshaped by the mask, so the operator can correct it and an untouched value is written back as
// it was read. A window marks unsaved changes on textEdited, which every change of the operator
// raises (typed, pasted, dropped, committed by an input method), never on key strokes; text, enabled
// state, length limit and read-only state are the line edit's own.
//
// A box with a rule (a mask, a text mode, or a validator the window sets) takes pasted and dropped
// text without the blanks around it, before its rule and its length limit judge it (" 12.50 " is
// 12.50); text the rule still refuses leaves the box as it was and says so in a tip under the box.
// A date box takes every state of typing over any part in place and judges the date when it is left:
// a date the calendar lacks, or one not yet whole, is named in a tip (the window's save refuses it).
// Backspace and Delete on a separator of its rule ("-", ".", ":") step over it. Full-width digits, point,
// colon and minus (an input method in full-width mode) are taken as the plain ones in a box with a rule.
class LibText : public QLineEdit
{
    Q_OBJECT

public:
    using TextMode = MaskValidator::Mode;

    explicit LibText(QWidget* parent = nullptr);

    QString textMask() const { return m_mask; }
    void setTextMask(const QString& mask);
    TextMode textMode() const { return m_mode; }
    void setTextMode(TextMode mode);
    // A date box (mask "####-##-##") holds a whole date the calendar has, or nothing.
    bool holdsDateOrNothing() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override; // its paste
    void dropEvent(QDropEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void applyValidator();
    // Runs an input of the operator with the mask shaping the text; any other change of the text
    // (setText by the program) is kept as it stands.
    template <class Input> void asOperator(Input&& input);
    // The clipboard's text put in at the caret as the operator pastes it (see the class comment).
    void pasteAsOperator();
    // Says so when a paste or a drop of `given` left the text as it was.
    void sayWhenRefused(const QString& given, const QString& before, const QString& selectedBefore);
    bool isDateBox() const;
    bool stepsOverSeparator(const QKeyEvent* event);

    QString m_mask;
    TextMode m_mode = TextMode::Any;
};
