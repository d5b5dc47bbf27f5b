// The segment test runs and their jobs in this process: which gold files each run loads, in which
// order, under which profile, what it stores and the status it ends with. The loaders log every
// classpath they are made for, so the log shows the lists exactly.
#include "Tests.h"
#include "AppTestSupport.h"
#include "Classpath.h"
#include "IosTestWorker.h"
#include "Options.h"
#include "OssTestWorker.h"
#include "PcsTestWorker.h"
#include "PssTestWorker.h"
#include "TssAbsIfaceTestWorker.h"
#include "TssAbsTestWorker.h"
#include "TssTestWorker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

const QString J2EE = "data/j2ee8.javagold";
const QString J2SE = "data/j2se8.javagold";
const QString IOS = "data/IOS.javagold";
const QString COMMON = "data/VELM_common.javagold";
const QString CORBA = "data/FormerlyCORBA.javagold";
const QString TSS_IND = "data/TSS_type_independent.javagold";
const QString TSS_ABS = "data/TSS_type_abstraction.javagold";

// Tests share one temporary directory built once for the suite. Each test switches the working
// directory into it and copies the global options, because the runs read Options::opts and some
// tests point logDir at a directory that does not exist.
class TestsTest : public ::testing::Test
{
protected:
    // Runs once before any test. Both TSS gold files are built from the same fixture, so tssGold
    // can name two real files joined by ':'.
    static void SetUpTestSuite()
    {
        ensureLogger();
        work = new QTemporaryDir();
        // Stays empty and is the framework classpath for every test, so the framework entry in the
        // expected lists is just this directory's path.
        QDir().mkpath(work->path() + "/empty");
        // Results are written here: SetUp points logDir at this directory, and results() reads
        // logs/results.txt from it.
        QDir().mkpath(work->path() + "/logs");
        makeStandardData(work->path(), true);
        buildGold(fixture("tssapi"), work->path() + "/tss1.javagold");
        buildGold(fixture("tssapi"), work->path() + "/tss2.javagold");
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory and everything the runs wrote into
        // it.
        delete work;
        work = nullptr;
    }

    void SetUp() override
    {
        // A full copy, so that TearDown undoes every change a test makes to profile and logDir,
        // even when the test fails partway.
        saved = *Options::opts;
        previousDir = QDir::currentPath();
        // The gold constants are relative paths, so they only resolve once the working directory
        // is the suite's directory. If the switch fails, ASSERT stops the test before any run.
        ASSERT_TRUE(QDir::setCurrent(work->path()));
        Options::opts->logDir = work->path() + "/logs";
        Options::opts->port = 0;
        classpath.append(fixture("supplied"));
        framework.append(work->path() + "/empty");
        // Two files in one colon-separated string. The expected lists insert it as a single
        // element, and the ':' join then gives the same text the run logs.
        tssGold = work->path() + "/tss1.javagold:" + work->path() + "/tss2.javagold";
    }
    void TearDown() override
    {
        QDir::setCurrent(previousDir);
        *Options::opts = saved;
    }

    // The classpaths that the run's loaders were made for, in order.
    QStringList classpathsOf(const std::function<void()>& run)
    {
        LogCapture log;
        run();
        QStringList lists;
        for (const QString& line : log.startingWith("Processing classpath: "))
            lists.append(line.mid(int(qstrlen("Processing classpath: "))));
        return lists;
    }

    QString results() const { return readFile(work->path() + "/logs/results.txt"); }

    static QTemporaryDir* work;
    Options saved;
    QString previousDir;
    Classpath classpath;
    Classpath framework;
    QString tssGold;
};

QTemporaryDir* TestsTest::work = nullptr;

// Joins with the same ':' separator as classpath text; for example, {J2SE, IOS} gives
// "data/j2se8.javagold:data/IOS.javagold".
QString joined(const QStringList& parts)
{
    return parts.join(':');
}

// One row per segment test. Each row pairs the way the test is called with the way its expected
// classpath lists are built.
struct SegmentRun
{
    const char* name;
    // Gold classpath and access classpath for the interface runs; an empty gold list means the
    // access test alone, whose API list is the second.
    std::function<int(const Classpath&, const QString&, const Classpath&)> call;
    // The interface test's list. It receives the platform files for the current profile, the
    // code-under-test classpath, the TSS gold text and the framework text. An empty result means
    // the run has no interface test.
    std::function<QStringList(const QStringList& platform, const QString& cp, const QString& tss,
                              const QString& fw)>
        gold;
    // The list loaded ahead of the code under test in the access test. An empty result means the
    // run has no access test.
    std::function<QStringList(const QStringList& platform, const QString& cp, const QString& tss,
                              const QString& fw)>
        access;
};

// The element order inside each list matters, because the test compares the logged text exactly.
// oss has only an interface list, and pcs and pss have only an access list.
const SegmentRun runs[] = {
    {"oss", [](const Classpath& cp, const QString&, const Classpath&) { return Tests::oss(cp); },
     [](const QStringList& p, const QString&, const QString&, const QString&) { return p; },
     [](const QStringList&, const QString&, const QString&, const QString&) {
         return QStringList();
     }},
    {"ios",
     [](const Classpath& cp, const QString&, const Classpath& fw) { return Tests::ios(cp, fw); },
     [](const QStringList&, const QString&, const QString&, const QString&) {
         return QStringList({IOS});
     },
     [](const QStringList& p, const QString& cp, const QString&, const QString& fw) {
         // Under profile 3 this gives j2se8, COMMON, CORBA, cp, fw. The test then adds cp once
         // more at the end.
         return p + QStringList({COMMON, CORBA, cp, fw});
     }},
    {"tssabsiface",
     [](const Classpath& cp, const QString&, const Classpath& fw) {
         return Tests::tssabsiface(cp, fw);
     },
     [](const QStringList&, const QString&, const QString&, const QString&) {
         return QStringList({TSS_IND, TSS_ABS});
     },
     [](const QStringList& p, const QString& cp, const QString&, const QString& fw) {
         return p + QStringList({COMMON, CORBA, cp, fw});
     }},
    {"tssabs",
     [](const Classpath& cp, const QString& tss, const Classpath& fw) {
         return Tests::tssabs(cp, tss, fw);
     },
     [](const QStringList&, const QString&, const QString& tss, const QString&) {
         return QStringList({TSS_IND, tss});
     },
     [](const QStringList& p, const QString& cp, const QString&, const QString& fw) {
         // Unlike ios and tss, this access list also puts the abstraction gold file between CORBA
         // and the code under test.
         return p + QStringList({COMMON, CORBA, TSS_ABS, cp, fw});
     }},
    {"tss",
     [](const Classpath& cp, const QString& tss, const Classpath& fw) {
         return Tests::tss(cp, tss, fw);
     },
     [](const QStringList&, const QString&, const QString& tss, const QString&) {
         return QStringList({TSS_IND, tss});
     },
     [](const QStringList& p, const QString& cp, const QString&, const QString& fw) {
         return p + QStringList({COMMON, CORBA, cp, fw});
     }},
    {"pcs",
     [](const Classpath& cp, const QString& tss, const Classpath& fw) {
         return Tests::pcs(cp, tss, fw);
     },
     [](const QStringList&, const QString&, const QString&, const QString&) {
         return QStringList();
     },
     [](const QStringList& p, const QString&, const QString& tss, const QString& fw) {
         // pcs puts IOS before COMMON, while pss puts it after CORBA. The two lists differ only in
         // that position.
         return p + QStringList({IOS, COMMON, CORBA, TSS_IND, tss, fw});
     }},
    {"pss",
     [](const Classpath& cp, const QString& tss, const Classpath& fw) {
         return Tests::pss(cp, tss, fw);
     },
     [](const QStringList&, const QString&, const QString&, const QString&) {
         return QStringList();
     },
     [](const QStringList& p, const QString&, const QString& tss, const QString& fw) {
         return p + QStringList({COMMON, CORBA, IOS, TSS_IND, tss, fw});
     }},
};

} // namespace

TEST_F(TestsTest, EveryRunLoadsItsListsInOrderAndJ2eeOnlyUnderTheGeneralProfile)
{
    const QString cp = classpath.toString();
    const QString fw = framework.toString();
    // Only profile 1 puts the J2EE gold ahead of J2SE; profiles 2 and 3 load J2SE alone.
    for (int profile : {1, 2, 3}) {
        Options::opts->profile = profile;
        const QStringList platform = profile == 1 ? QStringList({J2EE, J2SE}) : QStringList({J2SE});
        for (const SegmentRun& run : runs) {
            SCOPED_TRACE(QString("%1, profile %2").arg(run.name).arg(profile).toStdString());
            // Starts at -1, so a call that never assigns the status fails the expectation instead
            // of passing with 0.
            int status = -1;
            const QStringList lists =
                classpathsOf([&] { status = run.call(classpath, tssGold, framework); });
            // FAIL verdicts are results like any other.
            EXPECT_EQ(status, 0);
            const QStringList gold = run.gold(platform, cp, tssGold, fw);
            const QStringList access = run.access(platform, cp, tssGold, fw);
            // For oss under profile 2, gold is {J2SE} and access is empty, so the expected lists
            // are "data/j2se8.javagold" and then cp.
            QStringList expected;
            // The interface test loads the gold list, then the code under test; the access test
            // loads its list followed by the code under test, then the code under test alone.
            if (!gold.isEmpty())
                expected << joined(gold) << cp;
            if (!access.isEmpty())
                expected << joined(access + QStringList({cp})) << cp;
            EXPECT_EQ(lists, expected);
        }
    }
}

TEST_F(TestsTest, EmptyTssGoldTextAddsNoFile)
{
    Options::opts->profile = 3;
    const QString cp = classpath.toString();
    // An empty TSS gold text adds no entry, so the first list is TSS_IND alone, with no trailing
    // ':'.
    const QStringList lists = classpathsOf([&] { Tests::tss(classpath, QString(""), framework); });
    ASSERT_FALSE(lists.isEmpty());
    EXPECT_EQ(lists[0], TSS_IND);
    // A null QString behaves the same. The expected list is the pcs access list with the TSS entry
    // dropped, followed by cp.
    const QStringList pcs = classpathsOf([&] { Tests::pcs(classpath, QString(), framework); });
    ASSERT_FALSE(pcs.isEmpty());
    EXPECT_EQ(pcs[0], joined({J2SE, IOS, COMMON, CORBA, TSS_IND, framework.toString(), cp}));
}

TEST_F(TestsTest, OssStoresOnlyInterfaceResults)
{
    Options::opts->profile = 2;
    Tests::oss(classpath);
    const QString text = results();
    EXPECT_TRUE(text.startsWith("Results Tree:\n\n  Interface Results:\n\n    java.lang.Object:\n"))
        << text.toStdString();
    // oss runs only an interface test, so its results file has no access section.
    EXPECT_FALSE(text.contains("Access Results"));
}

TEST_F(TestsTest, IosStoresInterfaceThenAccessResults)
{
    Options::opts->profile = 3;
    Tests::ios(classpath, framework);
    const QString text = results();
    // indexOf returns -1 when a heading is missing. The checks below therefore require both
    // headings, with the access heading after the interface heading.
    const int interface = text.indexOf("\n  Interface Results:\n");
    const int access = text.indexOf("\n  Access Results:\n");
    EXPECT_GT(interface, 0);
    EXPECT_GT(access, interface);
    // seg.Counter lacks add(int); seg.Client uses java.lang.Math, which the allowed API lacks.
    EXPECT_TRUE(text.contains("        Method void add(int) test: FAIL\n"
                              "          Test if method void add(int) is properly declared.\n"
                              "            ERROR: Not found\n"
                              "            ERROR: Candidates:\n"
                              "            ERROR: [None]\n\n"))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains("    seg.Client:\n\n      Class java.lang.Math existence test: FAIL\n"))
        << text.toStdString();
}

// After ios, an oss run leaves neither the access section nor ios's seg.Counter entry. This shows
// the file is replaced, not appended to.
TEST_F(TestsTest, EachRunRewritesTheResultsFile)
{
    Options::opts->profile = 3;
    Tests::ios(classpath, framework);
    ASSERT_TRUE(results().contains("Access Results"));
    Tests::oss(classpath);
    EXPECT_FALSE(results().contains("Access Results"));
    EXPECT_FALSE(results().contains("seg.Counter"));
}

TEST_F(TestsTest, ResultsOfAnEarlierRunGoWhenARunStarts)
{
    Options::opts->profile = 3;
    const QString path = work->path() + "/logs/results.txt";
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // Leaves a results file from an earlier run in place before this run starts.
    earlier.write("Results Tree:\n\n");
    earlier.close();

    // The run's first loader logs its classpath; a run that ends there stores nothing, so the
    // earlier results must be gone by then.
    bool checked = false;
    bool earlierThere = true;
    // Destroying this object at the end of the test drops the connection, so later tests' log
    // lines do not reach the lambda.
    QObject context;
    // A direct connection runs the lambda in the emitting thread at the moment of emission. The
    // file check therefore happens while the run is still at its first loader.
    QObject::connect(
        Logger::logger, &Logger::log, &context,
        [&](Logger::Level, const QString& text) {
            // Only the first classpath line is checked; later loaders could log after the new
            // results have already been written.
            if (!checked && text.startsWith("Processing classpath: ")) {
                checked = true;
                earlierThere = QFile::exists(path);
            }
        },
        Qt::DirectConnection);
    Tests::ios(classpath, framework);
    ASSERT_TRUE(checked);
    EXPECT_FALSE(earlierThere);
    EXPECT_TRUE(results().contains("\n  Access Results:\n"));
}

// FAIL verdicts are results like any other; a run whose results are cut short or not written
// says so with status 1, and stores what it has.
TEST_F(TestsTest, RunReturnsOneOnlyWhenItsResultsAreNotWhole)
{
    Options::opts->profile = 3;
    EXPECT_EQ(Tests::ios(classpath, framework), 0);
    EXPECT_TRUE(results().contains(": FAIL\n"));

    {
        LogCapture log;
        // The capture throws when this text is logged, which cuts the interface test short.
        log.throwOn("Interface test starting", "out of memory");
        EXPECT_EQ(Tests::ios(classpath, framework), 1);
        EXPECT_EQ(log.at(Logger::L_ERROR),
                  QStringList({"Test interrupted by exception - out of memory"}));
        // The access results still appear, so an interrupted interface test does not stop the
        // access test that follows it.
        EXPECT_TRUE(results().contains("\n  Access Results:\n"));
    }
    {
        LogCapture log;
        log.throwOn("Access test starting", "out of memory");
        // pcs has only an access test. Interrupting it leaves a results file holding just the
        // completion-test FAIL entry with the exception text.
        EXPECT_EQ(Tests::pcs(classpath, tssGold, framework), 1);
        EXPECT_EQ(results(), QString("Results Tree:\n\n  Access Results:\n\n"
                                     "    Access test completion test: FAIL\n"
                                     "      Test if the access test ran to completion.\n"
                                     "        ERROR: Test interrupted by exception - out of "
                                     "memory\n\n"));
    }

    const QString path = work->path() + "/missing/logs/results.txt";
    // The directory does not exist, so the results file cannot be opened. The status is then 1,
    // and the error names the full path.
    Options::opts->logDir = work->path() + "/missing/logs";
    LogCapture log;
    EXPECT_EQ(Tests::oss(classpath), 1);
    EXPECT_EQ(log.at(Logger::L_ERROR),
              QStringList({"Unable to open results file for writing " + path}));
}

// The console run's status is the job's: every segment job ends with 1 when its results cannot be
// written, and the jobs whose interface test is followed by an access test end with 1 when that
// access test is interrupted, although the interface test before it was whole.
TEST_F(TestsTest, EveryJobEndsWithStatusOneWhenItsResultsAreNotWhole)
{
    Options::opts->profile = 3;
    const struct
    {
        const char* name;
        std::function<Worker*()> make;
        // True for ios, tss, tssabs and tssabsiface, the rows of the runs table that have both a
        // gold list and an access list.
        bool accessAfterInterface;
    } jobs[] = {
        {"oss", [&] { return new OssTestWorker(classpath); }, false},
        {"ios", [&] { return new IosTestWorker(classpath, framework); }, true},
        {"tss", [&] { return new TssTestWorker(classpath, tssGold, framework); }, true},
        {"tssabs", [&] { return new TssAbsTestWorker(classpath, tssGold, framework); }, true},
        {"tssabsiface", [&] { return new TssAbsIfaceTestWorker(classpath, framework); }, true},
        {"pcs", [&] { return new PcsTestWorker(classpath, tssGold, framework); }, false},
        {"pss", [&] { return new PssTestWorker(classpath, tssGold, framework); }, false},
    };
    const QString logDir = Options::opts->logDir;
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.name);
        // Each job runs here, in the logger's thread, so that the capture's exception below
        // reaches it.
        {
            // Points the results at a missing directory so that the first part of each job cannot
            // write them.
            Options::opts->logDir = work->path() + "/missing/logs";
            // The braces end this worker's life before logDir is restored, so the second part
            // writes its results normally.
            const std::unique_ptr<Worker> worker(job.make());
            worker->doWork();
            EXPECT_EQ(worker->exitStatus(), 1);
        }
        Options::opts->logDir = logDir;
        // Jobs with only one test have no whole interface test to precede an interrupted access
        // test, so their check ends here.
        if (!job.accessAfterInterface)
            continue;
        LogCapture log;
        log.throwOn("Access test starting", "out of memory");
        const std::unique_ptr<Worker> worker(job.make());
        worker->doWork();
        EXPECT_EQ(worker->exitStatus(), 1);
        // This line shows the interface test had finished before the access test was interrupted,
        // so status 1 comes from the access test alone.
        EXPECT_TRUE(log.texts().contains("Interface test completed"));
        EXPECT_TRUE(results().contains("\n  Access Results:\n"));
    }
}
