#include "platform/widgets/HelpPanel.h"

#include "platform/widgets/ProgramIcons.h"

#include <QHBoxLayout>
#include <QLabel>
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
