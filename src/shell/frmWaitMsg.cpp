/*
 * Shows one text twice in a small fixed-size window, the white label over a shadow label, and
 * blinks the two together. The constructor sizes the window, creates the labels, starts the timer,
 * hands the window to SetWaitMsgWindow and then lets pending events run. After that, the blinking
 * depends on the event loop being turned.
 */
#include "shell/frmWaitMsg.h"

#include "core/WindowHelpers.h"

#include <QCoreApplication>

namespace {

// Twips to a pixel: 6090 by 1635 twips gives a window of 406 by 109 pixels.
constexpr int kTwips = 15;

QFont messageFont()
{
    QFont font;
    font.setFamilies({ QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC") });
    font.setPointSizeF(15.75);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

// A null colour leaves the palette's own text colour. The parent must already have its size,
// because the width is worked out from it.
QLabel* messageLabel(QWidget* parent, int leftTwips, int topTwips, const QColor* colour)
{
    auto* label = new QLabel(QStringLiteral("请稍候..."), parent);
    label->setFont(messageFont());
    label->setAlignment(Qt::AlignCenter);
    if (colour) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, *colour);
        label->setPalette(p);
    }
    // The same margin is kept on both sides: 210 twips give left 14 and a width of 406 - 28 = 378.
    const int left = leftTwips / kTwips;
    label->setGeometry(left, topTwips / kTwips, parent->width() - 2 * left, label->sizeHint().height());
    return label;
}

} // namespace

frmWaitMsg::frmWaitMsg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmWaitMsg"));
    setWindowTitle(QStringLiteral(" "));
    setFixedSize(6090 / kTwips, 1635 / kTwips);
    // The shadow first, so the white message lies over it.
    lblMsg[1] = messageLabel(this, 210, 630, nullptr);
    const QColor white(Qt::white);
    lblMsg[0] = messageLabel(this, 180, 600, &white);
    lblMsg[0]->setObjectName(QStringLiteral("lblMsg_0"));
    lblMsg[1]->setObjectName(QStringLiteral("lblMsg_1"));
    setEnabled(false);
    CenterForm(this, 0);
    tmrBlink.setInterval(1000);
    connect(&tmrBlink, &QTimer::timeout, this, &frmWaitMsg::tmrBlink_Timer);
    tmrBlink.start();
    SetWaitMsgWindow(this);
    QCoreApplication::processEvents();
}

frmWaitMsg::~frmWaitMsg() = default;

void frmWaitMsg::SetMessage(const QString& text)
{
    for (QLabel* label : lblMsg)
        label->setText(text);
}

void frmWaitMsg::tmrBlink_Timer()
{
    // m_bBlink starts false, so the first tick hides the labels and the second shows them again.
    for (QLabel* label : lblMsg)
        label->setVisible(m_bBlink);
    m_bBlink = !m_bBlink;
}
