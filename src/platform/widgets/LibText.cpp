#include "platform/widgets/LibText.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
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
        auto* mask = new MaskValidator(m_mask, m_mode, this);
        mask->setShapes(false);
        setValidator(mask);
    }
    delete old;
}

template <class Input> void LibText::asOperator(Input&& input)
{
    auto* mask = dynamic_cast<MaskValidator*>(const_cast<QValidator*>(validator()));
    if (mask)
        mask->setShapes(true);
    input();
    if (mask)
        mask->setShapes(false);
}

void LibText::keyPressEvent(QKeyEvent* event)
{
    asOperator([&] { QLineEdit::keyPressEvent(event); });
}

void LibText::inputMethodEvent(QInputMethodEvent* event)
{
    asOperator([&] { QLineEdit::inputMethodEvent(event); });
}

void LibText::contextMenuEvent(QContextMenuEvent* event)
{
    asOperator([&] { QLineEdit::contextMenuEvent(event); });
}

void LibText::dropEvent(QDropEvent* event)
{
    asOperator([&] { QLineEdit::dropEvent(event); });
}
