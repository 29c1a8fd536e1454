#include "core/LockWaitWord.h"

#include "platform/db/LockWaitNotice.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

const QString& LockWaitWord()
{
    static const QString word = QStringLiteral("正在等待另一工作站写完它正在写的记录……");
    return word;
}

void ShowLockWaitsOn(QStatusBar* bar)
{
    if (!bar) {
        db::SetLockWaitNotice({});
        return;
    }
    db::SetLockWaitNotice([shown = QPointer<QStatusBar>(bar)] {
        // Waits of other threads (a copy of the embedded database's log) are no wait of the window's.
        if (!shown || QThread::currentThread() != shown->thread())
            return;
        shown->showMessage(LockWaitWord());
        shown->repaint();
        QTimer::singleShot(0, shown, [shown] {
            if (shown && shown->currentMessage() == LockWaitWord())
                shown->clearMessage();
        });
    });
}
