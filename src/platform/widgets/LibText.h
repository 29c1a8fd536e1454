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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override; // its paste
    void dropEvent(QDropEvent* event) override;

private:
    void applyValidator();
    // Runs an input of the operator with the mask shaping the text; any other change of the text
    // (setText by the program) is kept as it stands.
    template <class Input> void asOperator(Input&& input);

    QString m_mask;
    TextMode m_mode = TextMode::Any;
};
