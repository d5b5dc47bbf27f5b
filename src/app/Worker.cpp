#include "Worker.h"

#include "Logger.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Logs the ERROR line that `text()` makes. Memory may be what ran out; the exit status says that
// the job was cut short even when the line cannot be made.
template <typename Text> void sayInterrupted(const Text& text)
{
    try {
        emit Logger::logger->log(Logger::L_ERROR, text());
    } catch (const std::bad_alloc&) {
    }
}

} // namespace

Worker::Worker(QObject* parent) : QObject(parent)
{
    thread.start(QThread::InheritPriority);
    settle();
}

Worker::Worker(RefusedStart, QObject* parent) : QObject(parent)
{
    settle();
}

void Worker::settle()
{
    // A refused start leaves the thread not running (Qt says why on standard error). The worker
    // then stays where it is, and the job runs in the thread that would have waited for it.
    if (!thread.isRunning())
        return;
    // Moved only once the thread runs: an object can be pushed into another thread but never
    // pulled back from one that did not start.
    moveToThread(&thread);
    ownThread = true;
    emit Logger::logger->log(Logger::L_DEBUG, "Worker thread started");
}

Worker::~Worker()
{
    stop();
}

void Worker::stop()
{
    if (stopped)
        return;
    stopped = true;
    emit Logger::logger->log(Logger::L_DEBUG, "Waiting on worker thread to end");
    // The thread's event loop ends only after the slot it is running returns, so a running job
    // is waited for, however long it takes. A thread that never started has nothing to wait for.
    if (ownThread) {
        thread.quit();
        thread.wait();
    }
    emit Logger::logger->log(Logger::L_DEBUG, "Workered thread ended");
}

void Worker::work()
{
    try {
        emit Logger::logger->log(Logger::L_DEBUG, "Worker thread beginning work");
        doWork();
    } catch (const std::exception& e) {
        // Whatever the job was making is lost or cut short.
        setExitStatus(1);
        sayInterrupted([&e] {
            return QString("Work interrupted by exception - %1")
                .arg(QString::fromLocal8Bit(e.what()));
        });
    } catch (...) {
        setExitStatus(1);
        sayInterrupted([] { return QStringLiteral("Work interrupt by unknown exception"); });
    }
    // The front end answers `done` with lines of its own; this thread's lines so far stay ahead
    // of them and the one below comes after them.
    Logger::logger->handOver();
    if (ownThread) {
        // Queued to the front end, which waits for it: posting it takes memory, which the job
        // has given back by now, or soon will. Without it the run would never end, and an
        // exception leaving a slot of the event loop would end the program. Memory that does
        // not come back within a minute ends the program with a word rather than a hang.
        const int tries = 6000;
        for (int attempt = 1;; ++attempt) {
            try {
                emit done();
                break;
            } catch (const std::bad_alloc&) {
                if (attempt == tries) {
                    static const char message[] = "Out of memory: the run could not be ended\n";
                    fputs(message, stderr);
                    std::_Exit(1);
                }
                QThread::msleep(10);
            }
        }
    } else {
        // Answered at once, in this thread, by a slot that may delete the worker: nothing after
        // this line touches it.
        emit done();
    }
    try {
        emit Logger::logger->log(Logger::L_DEBUG, "Worker thread ended work");
    } catch (const std::bad_alloc&) {
    }
}
