#include "platform/widgets/LibText.h"

#include <QKeyEvent>

LibText::LibText(QWidget* parent)
    : QLineEdit(parent)
{
}

void LibText::setTextMask(const QString& mask)
{
    m_mask = mask;
    applyValidator();
}

void LibText::setTextMode(TextMode mode)
{
    m_mode = mode;
    applyValidator();
}

void LibText::applyValidator()
{
    const QValidator* old = validator();
    if (m_mask.isEmpty() && m_mode == TextMode::Any) {
        setValidator(nullptr);
    } else {
        // No length limit from the mask: a longer stored text must still show whole.
        setValidator(new MaskValidator(m_mask, m_mode, this));
    }
    delete old;
}

void LibText::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    if (!event->isAutoRepeat())
        emit keyReleased(event->key(), event->modifiers());
}
