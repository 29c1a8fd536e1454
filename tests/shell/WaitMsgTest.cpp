/*
 * Checks the wait box from creation to closing: its fixed look, its blinking and its release. The
 * blink handler is called directly, so the test doesn't wait for the one-second timer.
 */
#include "core/WindowHelpers.h"
#include "shell/frmWaitMsg.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

TEST(WaitMsg, TheBoxTakesNoInputAndItsMessageBlinksOnceASecond)
{
    QPointer<frmWaitMsg> box = new frmWaitMsg;
    box->show();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->size(), QSize(406, 109));
    EXPECT_EQ(box->windowTitle(), QStringLiteral(" "));
    EXPECT_TRUE(box->windowFlags() & Qt::Tool); // no taskbar entry
    EXPECT_EQ(box->tmrBlink.interval(), 1000);
    EXPECT_TRUE(box->tmrBlink.isActive());
    QLabel* message = box->lblMsg[0];
    QLabel* shadow = box->lblMsg[1];
    EXPECT_EQ(message->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(shadow->pos() - message->pos(), QPoint(2, 2));
    EXPECT_TRUE(message->font().bold() && message->font().italic());
    EXPECT_DOUBLE_EQ(message->font().pointSizeF(), 15.75);

    // Two calls cover a full blink: the first hides the text and its shadow together, the second
    // shows both again.
    box->tmrBlink_Timer();
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(shadow->isVisible());
    box->tmrBlink_Timer();
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(shadow->isVisible());

    // Loading it registered it: the start-up's failure path closes it.
    UnloadWaitMsg();
    // No event loop runs here, so a deferred delete has to be delivered by hand before the pointer
    // can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
    UnloadWaitMsg(); // nothing left to close
}
