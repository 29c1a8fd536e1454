#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <array>

// The start-up's wait box: a small window that takes no input and shows a message that blinks once
// a second, white over its own shadow. Loading it registers it, so UnloadWaitMsg closes it.
class frmWaitMsg : public QWidget
{
    Q_OBJECT
public:
    explicit frmWaitMsg(QWidget* parent = nullptr);
    ~frmWaitMsg() override;

    // lblMsg[0] the message, lblMsg[1] its shadow.
    std::array<QLabel*, 2> lblMsg {};
    QTimer tmrBlink;

    // Sets the text of both labels.
    void SetMessage(const QString& text);
    // One tick of the blink timer.
    void tmrBlink_Timer();

private:
    bool m_bBlink = false;
};
