// The results text file and the TCP results report, against a listener in this process.
#include "RUtil.h"
#include "AppTestSupport.h"
#include "Options.h"
#include "TestResult.pb.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>
#include <thread>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Appends one result with its name, description and one log entry per pair, in order; a score of 0
// leaves the score unset, and the expected text below shows such a result ("Unscored test") as
// PASS.
void addResult(TestResultGroup* group, const char* name, const char* description, int score,
               const QList<QPair<LogLevel, const char*>>& entries = {})
{
    TestResult* result = group->add_results();
    result->set_name(name);
    result->set_description(description);
    if (score != 0)
        result->set_score(TestScore(score));
    for (const auto& entry : entries) {
        LogEntry* log = result->add_logs();
        log->set_level(entry.first);
        log->set_text(entry.second);
    }
}

// Each test changes the shared options: SetUp keeps a copy and TearDown puts it back, so the log
// directory, host and port set here never reach the next test. Port 0 is the setting under which
// no report is sent.
class RUtilTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureLogger();
        ASSERT_TRUE(dir.isValid());
        // The copy is taken before any field changes, so TearDown restores the values the suite
        // had before this test.
        saved = *Options::opts;
        Options::opts->logDir = dir.path();
        Options::opts->host = Options::defaultHost();
        Options::opts->port = 0;
    }
    void TearDown() override { *Options::opts = saved; }

    QString resultsFile() const { return dir.path() + "/results.txt"; }

    // Listens on a free loopback port and sets the report port to it.
    void listen()
    {
        // Port 0 lets the system pick any free port; serverPort then reports the one picked, and
        // the report will connect there.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        Options::opts->port = server.serverPort();
    }

    // The bytes of the one connection the listener got; the sender has closed it already.
    QByteArray received()
    {
        // Gives an empty array when no connection comes within five seconds, which the tests take
        // to mean that nothing was sent.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
            return QByteArray();
        QTcpSocket* socket = server.nextPendingConnection();
        QByteArray bytes;
        // Reads until the peer has closed or five seconds pass with no new data. The readAll after
        // the loop collects bytes that arrived together with the close.
        for (;;) {
            bytes += socket->readAll();
            if (socket->state() != QAbstractSocket::ConnectedState ||
                !socket->waitForReadyRead(5000))
                break;
        }
        bytes += socket->readAll();
        delete socket;
        return bytes;
    }

    QTemporaryDir dir;
    Options saved;
    QTcpServer server;
};

// A tree that exercises each case of the text format: a result directly under the root, a group
// that holds only subgroups, results with and without logs, the INSPECT score and an unset score.
TestResultGroup sampleTree()
{
    TestResultGroup root;
    root.set_name("Results Tree");
    addResult(&root, "Alpha test", "Checks alpha.", R_PASS,
              {{L_WARNING, "careful"}, {L_ERROR, "broken"}});
    TestResultGroup* interface = root.add_subgroup();
    interface->set_name("Interface Results");
    TestResultGroup* counter = interface->add_subgroup();
    counter->set_name("seg.Counter");
    addResult(counter, "Method void add(int) test", "Test if method void add(int) is declared.",
              R_FAIL, {{L_ERROR, "Not found"}});
    addResult(counter, "Native call test", "Needs a person.", R_INSPECT);
    addResult(counter, "Unscored test", "Reads as a pass.", 0);
    TestResultGroup* access = root.add_subgroup();
    access->set_name("Access Results");
    addResult(access, "Class java.lang.Math existence test", "Checking for existence.", R_FAIL,
              {{L_ERROR, "Class not found"}});
    return root;
}

// Expected text for sampleTree. Each level is indented two spaces more than its parent, a
// description sits two deeper than its result's name, and log lines sit two deeper again. Every
// heading and every result is followed by a blank line, and a group's results come before its
// subgroups. R_INSPECT shows as UNKNOWN.
const char* const sampleText = "Results Tree:\n"
                               "\n"
                               "  Alpha test: PASS\n"
                               "    Checks alpha.\n"
                               "      WARNING: careful\n"
                               "      ERROR: broken\n"
                               "\n"
                               "  Interface Results:\n"
                               "\n"
                               "    seg.Counter:\n"
                               "\n"
                               "      Method void add(int) test: FAIL\n"
                               "        Test if method void add(int) is declared.\n"
                               "          ERROR: Not found\n"
                               "\n"
                               "      Native call test: UNKNOWN\n"
                               "        Needs a person.\n"
                               "\n"
                               "      Unscored test: PASS\n"
                               "        Reads as a pass.\n"
                               "\n"
                               "  Access Results:\n"
                               "\n"
                               "    Class java.lang.Math existence test: FAIL\n"
                               "      Checking for existence.\n"
                               "        ERROR: Class not found\n"
                               "\n";

} // namespace

TEST_F(RUtilTest, ResultsTextIndentsGroupsAndPutsResultsBeforeSubgroups)
{
    EXPECT_TRUE(RUtil::writeResultsFile(resultsFile(), sampleTree()));
    EXPECT_EQ(readFile(resultsFile()), QString(sampleText));
}

TEST_F(RUtilTest, EmptyRootIsTwoLines)
{
    TestResultGroup root;
    root.set_name("Results Tree");
    EXPECT_TRUE(RUtil::writeResultsFile(resultsFile(), root));
    EXPECT_EQ(readFile(resultsFile()), QString("Results Tree:\n\n"));
}

TEST_F(RUtilTest, EveryWriteReplacesTheFile)
{
    EXPECT_TRUE(RUtil::writeResultsFile(resultsFile(), sampleTree()));
    TestResultGroup second;
    second.set_name("Second");
    EXPECT_TRUE(RUtil::writeResultsFile(resultsFile(), second));
    EXPECT_EQ(readFile(resultsFile()), QString("Second:\n\n"));
}

TEST_F(RUtilTest, UnwritableResultsFileIsLoggedAndTheReportStillGoes)
{
    // The parent directory does not exist, so the file cannot be opened.
    const QString path = dir.path() + "/missing/results.txt";
    {
        LogCapture log;
        EXPECT_FALSE(RUtil::writeResultsFile(path, sampleTree()));
        EXPECT_EQ(log.at(Logger::L_ERROR),
                  QStringList({"Unable to open results file for writing " + path}));
    }
    EXPECT_FALSE(QFile::exists(path));

    // With the log directory pointing at the same missing directory, store aims at the same
    // unopenable path, which the logged line confirms.
    Options::opts->logDir = dir.path() + "/missing";
    listen();
    LogCapture log;
    // A report that went out does not make up for the file.
    EXPECT_FALSE(store(sampleTree()));
    EXPECT_EQ(log.at(Logger::L_ERROR),
              QStringList({"Unable to open results file for writing " + path}));
    EXPECT_FALSE(received().isEmpty());
}

TEST_F(RUtilTest, ResultsFileOnAFullDeviceIsLoggedAsNotWritten)
{
    const QString path = resultsFile();
    // /dev/full opens normally but fails every write for lack of space, so the open succeeds and
    // only the write fails.
    ASSERT_TRUE(QFile::link("/dev/full", path));
    LogCapture log;
    EXPECT_FALSE(RUtil::writeResultsFile(path, sampleTree()));
    EXPECT_EQ(log.at(Logger::L_ERROR), QStringList({"Could not write results file " + path}));
}

TEST_F(RUtilTest, ResultsFileIsReplacedOnlyWhenWrittenWhole)
{
    QFile earlier(resultsFile());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("Results Tree:\n\n");
    earlier.close();

    TestResultGroup root;
    root.set_name("Results Tree");
    addResult(&root, "Large", std::string(64 * 1024, 'x').c_str(), R_PASS);
    // The file size limit stops the write part way, as a full disk does.
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // Going past the size limit raises SIGXFSZ, which would end the process by default; with the
    // signal ignored the write just fails. The previous handler is restored afterwards.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    const bool written = RUtil::writeResultsFile(resultsFile(), root);
    // The limit is restored before any check, so the rest of the test runs with normal limits.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(log.at(Logger::L_ERROR),
              QStringList({"Could not write results file " + resultsFile()}));
    // The earlier file's contents are still there, byte for byte, after the failed write.
    EXPECT_EQ(readFile(resultsFile()), QString("Results Tree:\n\n"));
    // No other file, hidden ones included, is left beside results.txt after the failed write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"results.txt"}));
}

TEST_F(RUtilTest, PortZeroWritesTheFileAndSendsNothing)
{
    LogCapture log;
    EXPECT_TRUE(store(sampleTree()));
    EXPECT_EQ(readFile(resultsFile()), QString(sampleText));
    EXPECT_EQ(log.texts(), QStringList());
}

TEST_F(RUtilTest, ReportIsOneFrameWithBigEndianLengthAndTheTree)
{
    listen();
    const TestResultGroup tree = sampleTree();
    LogCapture log;
    EXPECT_TRUE(store(tree));
    EXPECT_EQ(log.texts(), QStringList());
    EXPECT_EQ(readFile(resultsFile()), QString(sampleText));

    const QByteArray frame = received();
    ASSERT_GE(frame.size(), 4);
    const QByteArray payload = frame.mid(4);
    // Builds the length from the first four bytes, most significant first: bytes 00 00 01 2C give
    // 300.
    const quint32 length = (quint32(quint8(frame[0])) << 24) | (quint32(quint8(frame[1])) << 16) |
                           (quint32(quint8(frame[2])) << 8) | quint32(quint8(frame[3]));
    EXPECT_EQ(length, quint32(payload.size()));
    TestResultGroup parsed;
    ASSERT_TRUE(parsed.ParseFromArray(payload.constData(), payload.size()));
    EXPECT_EQ(parsed.SerializeAsString(), tree.SerializeAsString());
    // The second result under seg.Counter is "Native call test"; this checks that its R_INSPECT
    // score survives the trip.
    EXPECT_EQ(parsed.subgroup(0).subgroup(0).results(1).score(), R_INSPECT);
}

TEST_F(RUtilTest, FrameOfA300ByteTreeStartsWith0000012C)
{
    TestResultGroup root;
    // One tag byte and two length bytes before the name.
    root.set_name(std::string(297, 'n'));
    // 297 name bytes plus one tag byte plus two length bytes (297 is above 127, so the varint
    // takes two bytes) gives 300, which is 0x12C. With the four length bytes the frame is 304.
    ASSERT_EQ(root.ByteSizeLong(), 300u);
    listen();
    store(root);
    const QByteArray frame = received();
    ASSERT_EQ(frame.size(), 304);
    EXPECT_EQ(frame.left(4), QByteArray::fromHex("0000012c"));
}

TEST_F(RUtilTest, RefusedConnectionIsLoggedOnce)
{
    listen();
    const int port = Options::opts->port;
    // Closing the listener frees the port, so the connection to it is refused.
    server.close();
    LogCapture log;
    // A report that failed does not count against the results file.
    EXPECT_TRUE(store(sampleTree()));
    EXPECT_EQ(log.texts(), QStringList({QString("Could not connect to 127.0.0.1:%1 to report test "
                                                "results. Connection refused")
                                            .arg(port)}));
    // The results file does not depend on the report.
    EXPECT_EQ(readFile(resultsFile()), QString(sampleText));
}

TEST_F(RUtilTest, PortOutsideTheTcpRangeSendsNothing)
{
    listen();
    const int listening = Options::opts->port;
    // 65536 + p would reach port p if the number were cut to 16 bits.
    for (int port : {65536 + listening, 65536, -1, 0x7fffffff}) {
        Options::opts->port = port;
        LogCapture log;
        EXPECT_TRUE(store(sampleTree()));
        EXPECT_EQ(log.texts(),
                  QStringList({QString("Could not connect to 127.0.0.1:%1 to report test results. "
                                       "The port is out of range: it must be between 1 and 65535.")
                                   .arg(port)}));
        // A zero wait only handles a connection that is already queued, so the check below sees
        // any that came in without waiting for more.
        server.waitForNewConnection(0);
        EXPECT_FALSE(server.hasPendingConnections()) << port;
    }
}

TEST_F(RUtilTest, ListenerThatNeverReadsCostsTheWaitsAndNothingElse)
{
    // The listener takes the connection but reads nothing; with a small receive buffer a large
    // report fills the connection and the sender's waits run out.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const int small = 4096;
    // The option is set on the listening socket so that accepted connections start with the small
    // buffer.
    ASSERT_EQ(
        setsockopt(int(server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    Options::opts->port = server.serverPort();

    TestResultGroup root;
    root.set_name("Results Tree");
    // A 16 MiB description, far larger than the small receive buffer can hold.
    addResult(&root, "Large", std::string(16 * 1024 * 1024, 'x').c_str(), R_PASS);
    LogCapture log;
    store(root);
    // The reasons are the socket's own texts, which depend on the wait that ran out.
    const QStringList lines = log.texts();
    // Two lines are expected: one for the write that ran out of time and one for the disconnect
    // that did.
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Could not write data to network. ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Disconnect problem. ")) << lines[1].toStdString();
    // The connection was queued even though nothing was read from it; deleting it closes this end.
    ASSERT_TRUE(server.waitForNewConnection(0));
    delete server.nextPendingConnection();
}

TEST_F(RUtilTest, ReportThatTheServerResetsIsLoggedAsNotWritten)
{
    // A listener that reads the first bytes of the frame and then resets the connection.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    // sin_port was 0, so getsockname reads back the port the system picked.
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread server([listener] {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        char head[16];
        (void)!recv(connection, head, sizeof head, MSG_WAITALL);
        // Linger turned on with a zero timeout makes close send a reset instead of an orderly
        // shutdown, and unread data is discarded.
        const linger reset{1, 0};
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(connection);
    });
    Options::opts->port = ntohs(address.sin_port);

    // Larger than the buffers of both ends together, so most of it is still to send.
    TestResultGroup root;
    root.set_name("Results Tree");
    addResult(&root, "Large", std::string(32 * 1024 * 1024, 'x').c_str(), R_PASS);
    LogCapture log;
    store(root);
    // Joined after store returns, so the thread has closed its connection before the listening
    // socket is closed.
    server.join();
    close(listener);

    const QStringList lines = log.texts();
    // Only the failed write is logged here; no disconnect line follows it.
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("Could not write data to network. ")) << lines[0].toStdString();
}
