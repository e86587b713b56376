#pragma once

// Waiting in tests: run the event loop until a condition holds. Tests wait for the thing
// they need, with a deadline generous enough for a busy machine (the default suits what
// comes from within the process; a stream or a server takes its own, longer one). Only a
// check that something does not happen waits a fixed time, having nothing to wait for.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

namespace testsupport {

// Runs the event loop until the condition holds or the time is up; returns the condition.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testsupport
