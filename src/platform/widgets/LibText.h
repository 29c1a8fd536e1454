#pragma once

#include "platform/widgets/MaskValidator.h"

#include <QLineEdit>

// The editors' text box: a line edit with an optional input mask ("#" a digit, anything else
// itself; see MaskValidator) and a text mode (0 any text, 1 digits, 2 a date). The mask only
// guides typing: the program may put any stored text into the box, which shows it as it is so
// the operator can correct it. Every released key is reported with its modifiers, which is how
// the windows notice unsaved changes; text, enabled state, length limit and read-only state are
// the line edit's own.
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

signals:
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void applyValidator();

    QString m_mask;
    TextMode m_mode = TextMode::Any;
};
