#pragma once

#include <functional>

namespace db {

// A statement that has waited kLockWaitNoticeMs for its answer (for another workstation's lock: a row
// on the shared server, the file's write lock on the embedded database) calls the notice, once a wait, on
// the thread that waits, so that the window can say why nothing moves while it waits. None by default.
constexpr int kLockWaitNoticeMs = 300;
void SetLockWaitNotice(std::function<void()> notice);
void NoticeLockWait();
// Whether a notice is set.
bool LockWaitNoticed();

} // namespace db
