#include "platform/widgets/HelpPanel.h"

#include "platform/widgets/ProgramIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>

HelpPanel::HelpPanel(QWidget* parent)
    : QFrame(parent)
    , m_picture(new QLabel(this))
    , m_text(new QTextEdit(this))
{
    setFrameShape(QFrame::StyledPanel);
    m_picture->setObjectName(QStringLiteral("imgHelp"));
    m_picture->setPixmap(ProgramIcon(QStringLiteral("Help")).pixmap(32, 32));
    m_picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setObjectName(QStringLiteral("rtxtHelp"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    // On a small screen, or in a font with taller lines (the CJK one the desktop takes for every character
    // under a Chinese locale), the window's controls have the room first: the panel gives way down to its
    // picture and a line of its text, which then scrolls, rather than push the window past the work area.
    m_text->setMinimumHeight(m_text->fontMetrics().lineSpacing() + 2 * int(m_text->document()->documentMargin()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_picture);
    layout->addWidget(m_text, 1);
}

QString HelpPanel::text() const
{
    return m_text->toPlainText();
}

void HelpPanel::setText(const QString& text)
{
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_text->setPlainText(lines);
}
