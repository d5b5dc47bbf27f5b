/*
 * Tests the Logger against a temporary directory: each test reads log.txt back and captures stdout
 * and stderr through googletest to check where each level goes, what the file holds and how
 * failures are reported. Lines emitted from other threads are written only once the test thread
 * runs its event loop, so those tests build the one QCoreApplication through app() and then poll
 * or block on it. A subclass and a failing allocator make lines and write timers fail, and the
 * tests check that each line is either written or counted as lost. The last test covers the shared
 * Logger::logger that init creates.
 */
#include "Logger.h"
#include "FailingAllocation.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/file.h>

#include <new>
#include <thread>

namespace {

QString readAll(const QString& path)
{
    // An unreadable or missing file gives an empty string, which the tests treat as an empty log.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(f.readAll());
}

QCoreApplication& app()
{
    // QCoreApplication keeps references to argc and argv for its whole life, so they are statics;
    // the instance is built on the first call and shared by every later test that needs an event
    // loop.
    static int argc = 1;
    static char name[] = "logger_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

struct Captured
{
    QString out;
    QString err;
};

template <typename F> Captured capture(F f)
{
    // Both streams are captured around f, so f must not itself call capture, and anything f prints
    // is hidden from the test output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Captured c;
    c.out = QString::fromStdString(testing::internal::GetCapturedStdout());
    c.err = QString::fromStdString(testing::internal::GetCapturedStderr());
    return c;
}

// One line: ISO 8601 UTC time, a blank, the level, ": ", the message.
QRegularExpression linePattern(const QString& level, const QString& msg)
{
    // Without the multiline option, ^ and the final \n$ anchor the whole string, so the text must
    // be exactly one line; escape makes characters such as '.' or '%' in the message match
    // literally.
    return QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ " + level + ": " +
                              QRegularExpression::escape(msg) + "\n$");
}

} // namespace

TEST(LoggerTest, LevelsGoToTheirStreamsAndEveryLevelToTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Logger logger(dir.path());
    const Captured c = capture([&] {
        emit logger.log(Logger::L_DEBUG, "d");
        emit logger.log(Logger::L_INFO, "i");
        emit logger.log(Logger::L_WARN, "w");
        emit logger.log(Logger::L_ERROR, "e");
        // Levels 7 and -1 lie outside the enum; the file must show both as UNKNOWN, but only
        // "seven" is expected on stderr.
        emit logger.log(static_cast<Logger::Level>(7), "seven");
        emit logger.log(static_cast<Logger::Level>(-1), "minus");
    });
    // The whole of stdout must be the one WARN line, so DEBUG and INFO are expected never to reach
    // the console.
    EXPECT_TRUE(linePattern("WARN", "w").match(c.out).hasMatch()) << c.out.toStdString();
    const QStringList errLines = c.err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(errLines.size(), 2) << c.err.toStdString();
    EXPECT_TRUE(linePattern("ERROR", "e").match(errLines[0] + "\n").hasMatch());
    EXPECT_TRUE(linePattern("UNKNOWN", "seven").match(errLines[1] + "\n").hasMatch());

    const QStringList fileLines = readAll(dir.path() + "/log.txt").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(fileLines.size(), 6);
    const char* levels[] = {"DEBUG", "INFO", "WARN", "ERROR", "UNKNOWN", "UNKNOWN"};
    const char* msgs[] = {"d", "i", "w", "e", "seven", "minus"};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(linePattern(levels[i], msgs[i]).match(fileLines[i] + "\n").hasMatch())
            << fileLines[i].toStdString();
}

TEST(LoggerTest, PlaceholdersInTheMessageAreWrittenUnchanged)
{
    QTemporaryDir dir;
    Logger logger(dir.path());
    // "%1" and "%3" must survive unchanged, showing the message is not run through QString::arg.
    const Captured c = capture([&] { emit logger.log(Logger::L_WARN, "100% of %1 and %3"); });
    EXPECT_TRUE(c.out.endsWith("WARN: 100% of %1 and %3\n")) << c.out.toStdString();
    EXPECT_TRUE(readAll(dir.path() + "/log.txt").endsWith("WARN: 100% of %1 and %3\n"));
}

TEST(LoggerTest, EachLineIsInTheFileAsSoonAsItIsLogged)
{
    QTemporaryDir dir;
    Logger logger(dir.path());
    // No event loop runs here, yet the line must be readable right away: a line emitted in the
    // logger's own thread is written at once.
    emit logger.log(Logger::L_INFO, "first");
    EXPECT_TRUE(readAll(dir.path() + "/log.txt").endsWith("INFO: first\n"));
    emit logger.log(Logger::L_DEBUG, "second");
    EXPECT_TRUE(readAll(dir.path() + "/log.txt").endsWith("DEBUG: second\n"));
}

TEST(LoggerTest, APreviousLogIsEmptiedAtStart)
{
    QTemporaryDir dir;
    {
        // The inner scope closes the old file before the Logger opens and empties it.
        QFile old(dir.path() + "/log.txt");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old line\n");
    }
    Logger logger(dir.path());
    EXPECT_EQ(readAll(dir.path() + "/log.txt"), QString());
}

TEST(LoggerTest, LogFileThatAnotherRunHoldsIsLeftAsItIs)
{
    QTemporaryDir dir;
    QFile held(dir.path() + "/log.txt");
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.write("other run\n");
    held.flush();
    // flock locks belong to the open file, so this lock conflicts with the Logger's own open of
    // log.txt even in the same process.
    ASSERT_EQ(flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    const Captured c = capture([&] {
        Logger logger(dir.path());
        emit logger.log(Logger::L_WARN, "console only");
    });
    EXPECT_TRUE(c.out.endsWith("WARN: console only\n")) << c.out.toStdString();
    // A held file is not an error: nothing may appear on stderr, and the line goes to the console
    // only.
    EXPECT_EQ(c.err, QString());
    EXPECT_EQ(readAll(dir.path() + "/log.txt"), QString("other run\n"));
    // Closing releases the lock, so the next Logger takes the file and empties it.
    held.close();

    // Free again, the file is the new logger's.
    Logger logger(dir.path());
    emit logger.log(Logger::L_WARN, "mine");
    EXPECT_TRUE(readAll(dir.path() + "/log.txt").endsWith("WARN: mine\n"));
    EXPECT_FALSE(readAll(dir.path() + "/log.txt").contains("other run"));
}

TEST(LoggerTest, CreatesOneMissingDirectoryLevelButNotTwo)
{
    QTemporaryDir dir;
    const QString oneLevel = dir.path() + "/logs";
    {
        // The Logger is built and destroyed inside capture so that any complaint about the missing
        // directory would show up in c.err.
        const Captured c = capture([&] { Logger logger(oneLevel); });
        EXPECT_EQ(c.err, QString());
    }
    EXPECT_TRUE(QFile::exists(oneLevel + "/log.txt"));

    const QString twoLevels = dir.path() + "/a/b";
    const Captured c = capture([&] {
        Logger logger(twoLevels);
        emit logger.log(Logger::L_WARN, "still on the console");
    });
    EXPECT_TRUE(linePattern("ERROR", "Could not open log file " + twoLevels + "/log.txt")
                    .match(c.err)
                    .hasMatch())
        << c.err.toStdString();
    EXPECT_TRUE(c.out.endsWith("WARN: still on the console\n"));
    // With "a" missing, "a/b" is not made; the open failure goes to stderr, and the console keeps
    // working.
    EXPECT_FALSE(QDir(twoLevels).exists());
}

TEST(LoggerTest, LogFileOnAFullDeviceIsReportedOnceAndTheConsoleGoesOn)
{
    QTemporaryDir dir;
    // Writes to /dev/full fail with "no space left", so every write to the file fails while the
    // open succeeds.
    ASSERT_TRUE(QFile::link("/dev/full", dir.path() + "/log.txt"));
    const Captured c = capture([&] {
        Logger logger(dir.path());
        emit logger.log(Logger::L_INFO, "lost");
        emit logger.log(Logger::L_WARN, "still on the console");
        emit logger.log(Logger::L_ERROR, "and this");
    });
    const QStringList errLines = c.err.split('\n', Qt::SkipEmptyParts);
    // Expected on stderr: one "Could not write" line for the INFO line, then "and this"; the ERROR
    // line's own failed write to the file is not reported again.
    ASSERT_EQ(errLines.size(), 2) << c.err.toStdString();
    EXPECT_TRUE(linePattern("ERROR", "Could not write log file " + dir.path() + "/log.txt")
                    .match(errLines[0] + "\n")
                    .hasMatch())
        << c.err.toStdString();
    EXPECT_TRUE(errLines[1].endsWith("ERROR: and this"));
    EXPECT_TRUE(c.out.endsWith("WARN: still on the console\n"));
}

TEST(LoggerTest, LinesFromAnotherThreadAreQueuedToTheLoggerThreadInOrder)
{
    // processEvents below needs the application object.
    app();
    QTemporaryDir dir;
    Logger logger(dir.path());
    // Emits from another thread are queued to the thread the logger lives in, which is this test
    // thread.
    QThread* thread = QThread::create([&logger] {
        for (int i = 0; i < 100; ++i)
            emit logger.log(Logger::L_INFO, QString("line %1").arg(i));
    });
    thread->start();
    thread->wait();
    delete thread;
    // Nothing is written until the logger's thread runs its event loop; then the batch follows
    // within a fraction of a second.
    EXPECT_EQ(readAll(dir.path() + "/log.txt"), QString());
    QStringList lines;
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 5 seconds, handing the queued calls to the logger at each pass.
    while (lines.size() < 100 && waited.elapsed() < 5000) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
        lines = readAll(dir.path() + "/log.txt").split('\n', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(lines.size(), 100);
    // The 100 lines must come out in the order they were emitted.
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(lines[i].endsWith(QString("INFO: line %1").arg(i)));
}

TEST(LoggerTest, LinesOfAnotherThreadAreInTheFileWhenTheWaitForThemReturns)
{
    app();
    QTemporaryDir dir;
    Logger logger(dir.path());
    // INFO lines only: a WARN line would put everything before it on the disk by itself.
    QStringList lines;
    QEventLoop loop;
    // The other thread emits, blocks in waitUntilWritten and reads the file while this thread runs
    // loop.exec(), which is what delivers the queued lines.
    std::thread other([&] {
        for (int i = 0; i < 3000; ++i)
            emit logger.log(Logger::L_INFO, QString("line %1").arg(i));
        logger.waitUntilWritten();
        lines = readAll(dir.path() + "/log.txt").split('\n', Qt::SkipEmptyParts);
        // A queued call makes quit run in the loop's own thread rather than in the emitting one.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    other.join();
    ASSERT_EQ(lines.size(), 3000);
    EXPECT_TRUE(lines.last().endsWith(" INFO: line 2999"));
}

namespace {

// A logger for which making certain lines fails, as when memory runs out.
class ShortOfMemoryLogger : public Logger
{
public:
    using Logger::Logger;

protected:
    // Any message that starts with "no room" throws std::bad_alloc from makeLine; all others are
    // built as usual.
    QByteArray makeLine(Logger::Level lvl, const QString& msg) const override
    {
        if (msg.startsWith("no room"))
            throw std::bad_alloc();
        return Logger::makeLine(lvl, msg);
    }
};

} // namespace

TEST(LoggerTest, LinesThatCannotBeMadeAreDroppedAndCounted)
{
    app();
    QTemporaryDir dir;
    ShortOfMemoryLogger logger(dir.path());
    // Handed over from another thread, the lines are written from the event loop, where an
    // exception would end the program.
    std::thread other([&logger] {
        // Traced through: "before" is written, the two failures are counted as 2 and reported
        // before "after", and "no room 3" leaves a count of 1 that must still be written at the
        // end.
        for (const char* text : {"before", "no room 1", "no room 2", "after", "no room 3"})
            emit logger.log(Logger::L_INFO, text);
    });
    other.join();
    // Capture wraps the polling because the out-of-memory reports also go to stderr while events
    // are processed.
    const Captured c = capture([&] {
        QElapsedTimer waited;
        waited.start();
        while (!readAll(dir.path() + "/log.txt").contains("lines: out of memory\n") &&
               waited.elapsed() < 5000) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
    });
    const QStringList lines = readAll(dir.path() + "/log.txt").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(" INFO: before"));
    EXPECT_TRUE(lines[1].endsWith(" ERROR: Could not write 2 log lines: out of memory"));
    EXPECT_TRUE(lines[2].endsWith(" INFO: after"));
    // The last line lost has no line after it; its count is written all the same.
    EXPECT_TRUE(lines[3].endsWith(" ERROR: Could not write 1 log lines: out of memory"));
    // Two reports are expected on stderr, one for each batch of lost lines.
    EXPECT_EQ(c.err.count("out of memory"), 2);
}

// A write timer that cannot start for want of memory loses no line and reports none lost: each
// line ends up in log.txt, or the count of lost lines says it is not. The timers start in the
// logger's thread, for its own lines and for lines that other threads hand over.
TEST(LoggerTest, WriteTimersThatCannotStartLoseNoLine)
{
    // Skips the test when FailingAllocation reports itself unavailable.
    if (!FailingAllocation::available())
        GTEST_SKIP() << "the sanitizer's allocator cannot be stood in for";
    app();
    const QString line("the line");
    const QRegularExpression whole("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ (INFO|ERROR): ");
    // Both cases are run: lines emitted in the logger's own thread, and lines handed over from
    // another thread and then delivered by sendPostedEvents with the failure armed.
    for (const bool ownThread : {true, false}) {
        // Each run uses a fresh directory and Logger with n passed to failNth; n rises until
        // disarm returns false.
        for (long n = 1;; ++n) {
            QTemporaryDir dir;
            bool failed = false;
            capture([&] {
                Logger logger(dir.path());
                if (ownThread) {
                    FailingAllocation::failNth(n);
                    emit logger.log(Logger::L_INFO, line);
                    failed = FailingAllocation::disarm();
                } else {
                    std::thread([&] { emit logger.log(Logger::L_INFO, line); }).join();
                    FailingAllocation::failNth(n);
                    QCoreApplication::sendPostedEvents(&logger, QEvent::MetaCall);
                    failed = FailingAllocation::disarm();
                }
            });
            const QString text = readAll(dir.path() + "/log.txt");
            const QString where = QString("%1 thread, allocation %2:\n%3")
                                      .arg(ownThread ? "own" : "other")
                                      .arg(n)
                                      .arg(text);
            // Comparing the two booleans with NE requires exactly one of them: the line itself or
            // the report that it was lost.
            EXPECT_NE(text.contains(" INFO: the line\n"),
                      text.contains(" ERROR: Could not write 1 log lines: out of memory\n"))
                << where.toStdString();
            // Every line in the file must start with a time stamp and INFO or ERROR, so no partial
            // or mixed line may be written.
            for (const QString& written : text.split('\n', Qt::SkipEmptyParts))
                EXPECT_TRUE(whole.match(written).hasMatch()) << where.toStdString();
            if (!failed)
                break;
        }
    }
}

TEST(LoggerTest, InitCreatesTheLoggerOnceAndKeepsTheFirstDirectory)
{
    QTemporaryDir first;
    QTemporaryDir second;
    // The test needs Logger::logger to still be null, so no earlier test may call init.
    ASSERT_EQ(Logger::logger, nullptr);
    Logger::init(first.path());
    Logger* const created = Logger::logger;
    ASSERT_NE(created, nullptr);
    // A second init keeps the first instance and its directory.
    Logger::init(second.path());
    EXPECT_EQ(Logger::logger, created);
    // A WARN line is in the file at once.
    emit Logger::logger->log(Logger::L_WARN, "where");
    EXPECT_TRUE(readAll(first.path() + "/log.txt").endsWith("WARN: where\n"));
    EXPECT_FALSE(QFile::exists(second.path() + "/log.txt"));
    // Logger::Level must be registered as a metatype, which queued connections need to carry it
    // between threads.
    EXPECT_NE(QMetaType::type("Logger::Level"), int(QMetaType::UnknownType));
}
