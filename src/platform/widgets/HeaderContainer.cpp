/*
 * Stacks a caption label over one replaceable content widget in a margin-thin vertical layout; the
 * caption's text, font and colours live in the label itself, so the getters and setters work
 * straight on it.
 */
#include "platform/widgets/HeaderContainer.h"

#include <QLabel>
#include <QVBoxLayout>

HeaderContainer::HeaderContainer(const QString& caption, QWidget* parent)
    : QFrame(parent)
    , m_caption(new QLabel(caption, this))
    , m_layout(new QVBoxLayout(this))
{
    setFrameShape(QFrame::StyledPanel);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    m_caption->setObjectName(QStringLiteral("headerCaption"));
    // A label paints no background by default; without this the band colour set in the palette
    // would not show.
    m_caption->setAutoFillBackground(true);
    m_caption->setContentsMargins(8, 4, 8, 4);
    QFont font = m_caption->font();
    font.setPointSizeF(14.25);
    m_caption->setFont(font);
    setCaptionColors(Qt::white, QColor(0x2f, 0x5d, 0x8a));
    m_layout->addWidget(m_caption);
}

QString HeaderContainer::caption() const
{
    return m_caption->text();
}

void HeaderContainer::setCaption(const QString& caption)
{
    m_caption->setText(caption);
}

void HeaderContainer::setCaptionFont(const QFont& font)
{
    m_caption->setFont(font);
}

void HeaderContainer::setCaptionColors(const QColor& text, const QColor& band)
{
    QPalette colours = m_caption->palette();
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Window, band);
    m_caption->setPalette(colours);
}

void HeaderContainer::setContent(QWidget* content)
{
    // Setting the current content again must stop here, or the widget would be deleted and then
    // added to the layout. Null just removes the old content.
    if (content == m_content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        m_layout->addWidget(content, 1);
}
