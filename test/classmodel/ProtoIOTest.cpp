/*
 * Tests reading and writing gold files, which are serialized JClasses protobuf messages, through
 * ProtoIO, and loading them through ProtoClassLoader. Each test gets a fresh temporary directory
 * and a log capture from the fixture, so it can check the bytes on disk, the exceptions ProtoIO
 * throws and exactly which lines were logged. The helpers build a known message (twoClasses),
 * write raw bytes, read files back and turn an expected std::runtime_error into its text. Failures
 * are driven from outside: a missing directory, /dev/full, a lowered file size limit, truncated or
 * hand-made bytes, and allocations made to fail one at a time.
 */
#include "ProtoIO.h"
#include "FailingAllocation.h"
#include "GoldTestSupport.h"
#include "JavaTypes.pb.h"
#include "Permission.h"
#include "ProtoClass.h"
#include "ProtoClassLoader.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

namespace {

// Gives a message's serialized bytes as a QByteArray so they can be compared with a file's content
// byte for byte.
QByteArray bytesOf(const google::protobuf::MessageLite& message)
{
    const std::string s = message.SerializeAsString();
    return QByteArray(s.data(), int(s.size()));
}

// Replaces any earlier content. An ASSERT here only leaves this helper, so the calling test goes
// on after a failed write, but the failure is still recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a comparison with the expected
    // bytes fails instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `call`, which must throw std::runtime_error, and returns the exception's text.
template <typename F> QString runtimeErrorOf(F call)
{
    try {
        call();
    } catch (const std::runtime_error& e) {
        return QString::fromLocal8Bit(e.what());
    }
    // Reached only when call returned normally; the empty text returned then also fails the
    // caller's comparison.
    ADD_FAILURE() << "no std::runtime_error";
    return QString();
}

// Sets fields at both levels of nesting. Tests compare against these exact values: A has a parent,
// version 52 and a method that throws, and B is package-private with an interface and a protected
// static field.
JClasses twoClasses()
{
    JClasses all;
    JClass* a = all.add_classes();
    a->set_name("Lp/A;");
    a->set_parent("Ljava/lang/Object;");
    a->set_major_version(52);
    JMethod* m = a->add_methods();
    m->set_name("<init>");
    m->set_descriptor_("()V");
    m->add_exceptions("Ljava/io/IOException;");
    JClass* b = all.add_classes();
    b->set_name("Lp/B;");
    b->set_permission(JP_PACKAGE);
    b->add_interfaces("Lp/I;");
    JField* f = b->add_fields();
    f->set_name("x");
    f->set_descriptor_("J");
    f->set_permission(JP_PROTECTED);
    f->set_static_(true);
    return all;
}

class ProtoIOTest : public testing::Test
{
protected:
    // Stops a test without a usable directory before it writes any file.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    LogCapture log;
};

} // namespace

// The wire form is what other readers of gold files see: field numbers, types and the
// enumeration's numbers, checked without this build's schema.
TEST_F(ProtoIOTest, WireFormDecodesWithTheSharedFieldNumbers)
{
    // Every optional field is set here so that each field number shows up in the raw decoding
    // below.
    JClasses all = twoClasses();
    all.mutable_classes(0)->set_abstract(true);
    all.mutable_classes(0)->set_interface(true);
    all.mutable_classes(0)->set_final(true);
    all.mutable_classes(0)->set_package("p");
    all.mutable_classes(0)->set_filename("A.class");
    all.mutable_classes(0)->set_static_(true);
    JMethod* m = all.mutable_classes(0)->mutable_methods(0);
    m->set_permission(JP_PRIVATE);
    m->set_final(true);
    m->set_static_(true);
    m->set_requireinspection(true);
    m->set_signature_polymorphic(true);
    all.mutable_classes(1)->mutable_fields(0)->set_final(true);
    ProtoIO::write(&all, path("wire.javagold"));

    QProcess protoc;
    protoc.setStandardInputFile(path("wire.javagold"));
    // --decode_raw prints field numbers and raw values without any schema, so the expected text
    // pins the wire layout independently of the generated code.
    protoc.start(VELM_PROTOC, {"--decode_raw"});
    // If protoc does not start, or does not finish within 30 seconds, the test stops here.
    ASSERT_TRUE(protoc.waitForFinished(30000));
    // Fields come out in number order, as every conforming writer puts them.
    EXPECT_EQ(QString::fromUtf8(protoc.readAllStandardOutput()),
              "1 {\n"
              "  1: \"A.class\"\n"
              "  2: \"p\"\n"
              "  3: \"Lp/A;\"\n"
              "  4: \"Ljava/lang/Object;\"\n"
              "  7: 1\n"
              "  8: 1\n"
              "  10 {\n"
              "    1: \"<init>\"\n"
              "    2: \"()V\"\n"
              "    3: 0\n"
              "    4: 1\n"
              "    5: 1\n"
              "    6: \"Ljava/io/IOException;\"\n"
              "    7: 1\n"
              "    8: 1\n"
              "  }\n"
              "  11: 1\n"
              "  12: 1\n"
              "  13: 52\n"
              "}\n"
              "1 {\n"
              "  3: \"Lp/B;\"\n"
              "  5: \"Lp/I;\"\n"
              "  6: 3\n"
              "  9 {\n"
              "    1: \"x\"\n"
              "    2: \"J\"\n"
              "    3: 1\n"
              "    4: 1\n"
              "    5: 1\n"
              "  }\n"
              "}\n");

    QProcess named;
    named.setStandardInputFile(path("wire.javagold"));
    // Decoding again with the schema file maps the numbers back to enum and field names. The text
    // format uses the names as declared in the .proto, such as requireInspection, while the
    // generated C++ accessors are lowercase.
    named.start(VELM_PROTOC,
                {"--proto_path=" VELM_PROTO_DIR, "--decode=JClasses", "JavaTypes.proto"});
    ASSERT_TRUE(named.waitForFinished(30000));
    const QString text = QString::fromUtf8(named.readAllStandardOutput());
    EXPECT_TRUE(text.contains("  permission: JP_PACKAGE\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("    permission: JP_PRIVATE\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("    requireInspection: true\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("    descriptor_: \"()V\"\n")) << text.toStdString();
}

TEST_F(ProtoIOTest, SchemaDefaults)
{
    // A message that was default-constructed and never set reports these values.
    const JClass c;
    EXPECT_EQ(c.permission(), JP_PUBLIC);
    EXPECT_FALSE(c.final());
    EXPECT_FALSE(c.static_());
    EXPECT_FALSE(c.abstract());
    EXPECT_FALSE(c.interface());
    EXPECT_EQ(c.major_version(), 0);
    EXPECT_FALSE(c.has_parent());
    const JField f;
    EXPECT_EQ(f.permission(), JP_PUBLIC);
    EXPECT_FALSE(f.final());
    EXPECT_FALSE(f.static_());
    const JMethod m;
    EXPECT_EQ(m.permission(), JP_PUBLIC);
    EXPECT_FALSE(m.requireinspection());
    EXPECT_FALSE(m.signature_polymorphic());

    // The defaults are declared in the schema, so every reader of it agrees on them.
    EXPECT_TRUE(JClass::descriptor()->FindFieldByName("permission")->has_default_value());
    EXPECT_TRUE(
        JMethod::descriptor()->FindFieldByName("signature_polymorphic")->has_default_value());
    // major_version declares no default, so it falls back to the type's zero.
    EXPECT_FALSE(JClass::descriptor()->FindFieldByName("major_version")->has_default_value());
    // Exactly four permission values exist; the fromInt checks tie two wire values to the model's
    // Permission enumeration.
    EXPECT_EQ(JPermission_descriptor()->value_count(), 4);
    EXPECT_EQ(Permission::fromInt(JP_PACKAGE), Permission::PACKAGE);
    EXPECT_EQ(Permission::fromInt(JP_PROTECTED), Permission::PROTECTED);
}

TEST_F(ProtoIOTest, PermissionOutsideTheEnumerationIsKeptAsUnknownField)
{
    // JClasses { classes { permission: 7 } }: field 6, varint.
    writeFile(path("bad-enum.javagold"), QByteArray("\x0a\x02\x30\x07", 4));
    JClasses* read = nullptr;
    ProtoIO::read(read, path("bad-enum.javagold"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->classes_size(), 1);
    // The out-of-range value is not stored in the field: has_permission is false, the getter
    // returns the default JP_PUBLIC, and ProtoClass therefore sees a public class while the raw
    // value sits among the unknown fields.
    EXPECT_FALSE(read->classes(0).has_permission());
    EXPECT_EQ(read->classes(0).permission(), JP_PUBLIC);
    EXPECT_FALSE(read->classes(0).GetReflection()->GetUnknownFields(read->classes(0)).empty());
    EXPECT_EQ(ProtoClass(read->classes(0)).getPermission(), Permission::PUBLIC);

    // Written back, the unknown value travels along unchanged.
    ProtoIO::write(read, path("again.javagold"));
    EXPECT_EQ(readFile(path("again.javagold")), QByteArray("\x0a\x02\x30\x07", 4));
    delete read;
}

TEST_F(ProtoIOTest, UnknownFieldsAreIgnoredByReaders)
{
    // JClass { name: "Lp/A;", 99: "x", 100: 5 }
    QByteArray inner = QByteArray("\x1a\x05Lp/A;", 7) + QByteArray("\x9a\x06\x01x", 4) +
                       QByteArray("\xa0\x06\x05", 3);
    // The outer record is framed by hand with a one-byte length, which is valid only while inner
    // stays under 128 bytes.
    writeFile(path("unknown.javagold"), QByteArray(1, '\x0a') + char(inner.size()) + inner);
    ProtoClassLoader loader(path("unknown.javagold"));
    Class* c = loader.loadClass("Lp/A;");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getName().descriptor, "Lp/A;");
    // Unknown fields are skipped silently: no warning and no error.
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(ProtoIOTest, WriteThenReadGivesTheSameMessage)
{
    const JClasses all = twoClasses();
    ProtoIO::write(&all, path("two.javagold"));
    // Equality with SerializeAsString shows that ProtoIO writes exactly the message bytes, with no
    // header or framing of its own.
    EXPECT_EQ(readFile(path("two.javagold")), bytesOf(all));
    JClasses* read = nullptr;
    ProtoIO::read(read, path("two.javagold"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->SerializeAsString(), all.SerializeAsString());
    delete read;
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(ProtoIOTest, WritingReplacesTheContent)
{
    // The file starts with 1000 bytes of junk, so a writer that did not truncate would leave a
    // tail behind.
    writeFile(path("old.javagold"), QByteArray(1000, 'x'));
    const JClasses empty;
    ProtoIO::write(&empty, path("old.javagold"));
    // An empty JClasses serializes to zero bytes, so the file must shrink to nothing.
    EXPECT_EQ(QFileInfo(path("old.javagold")).size(), 0);

    JClasses* read = nullptr;
    // Zero bytes parse as a valid, empty message.
    ProtoIO::read(read, path("old.javagold"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->classes_size(), 0);
    delete read;
}

TEST_F(ProtoIOTest, WriteFailures)
{
    const JClasses all = twoClasses();
    const QString missing = path("no/such/dir/out.javagold");
    // The parent directory does not exist, so the open fails; the same text is both thrown and
    // logged once at error level.
    EXPECT_EQ(runtimeErrorOf([&] { ProtoIO::write(&all, missing); }),
              "Could not open file " + missing + " for writing");
    EXPECT_EQ(log.at(Logger::L_ERROR),
              QList<QString>{"Could not open file " + missing + " for writing"});
    // The failed open creates no file at the path.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A device that accepts the open but no data: the loss must not pass for success.
    if (QFileInfo::exists("/dev/full")) {
        EXPECT_EQ(runtimeErrorOf([&] { ProtoIO::write(&all, "/dev/full"); }),
                  "Could not serialize to file /dev/full");
        EXPECT_EQ(log.at(Logger::L_ERROR).last(), "Could not serialize to file /dev/full");
    }
}

TEST_F(ProtoIOTest, FailedWriteLeavesTheEarlierFileUntouchedAndNoFragment)
{
    const QByteArray earlier = bytesOf(twoClasses());
    writeFile(path("out.javagold"), earlier);
    JClasses big;
    // About 35-byte names times 50000 make a message of roughly 2 MB, well past the 1 MiB limit
    // set below, so the write fails partway.
    for (int i = 0; i < 50000; ++i)
        big.add_classes()->set_name(
            QString("Lsome/long/package/name/Class%1;").arg(i).toStdString());

    // A file size limit of 1 MiB makes every write past it fail, as a full disk does. The
    // signal it raises would end the process.
    struct rlimit saved;
    // The current limits are saved so they can be restored right after the write; left lowered,
    // they would break the later write in this test.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process.
    const sighandler_t oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, to 1 << 20 = 1 MiB, so raising it back to the saved value
    // needs no privilege.
    limited.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString text = runtimeErrorOf([&] { ProtoIO::write(&big, path("out.javagold")); });
    // Restored before any assertion, so a failing check cannot leave the limit and the ignored
    // signal in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(text, "Could not serialize to file " + path("out.javagold"));
    EXPECT_EQ(readFile(path("out.javagold")), earlier);
    // The earlier content is intact and the directory holds only out.javagold; listing with Hidden
    // also catches a leftover dot-file from a partial write.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"out.javagold"}));

    // Without the limit the same message replaces the file whole.
    ProtoIO::write(&big, path("out.javagold"));
    EXPECT_EQ(readFile(path("out.javagold")), bytesOf(big));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"out.javagold"}));
}

TEST_F(ProtoIOTest, ReadFailuresLeaveTheMessageNull)
{
    const QString missing = path("missing.javagold");
    // read must still be nullptr after each failure, so the caller never receives a partly filled
    // message.
    JClasses* read = nullptr;
    EXPECT_EQ(runtimeErrorOf([&] { ProtoIO::read(read, missing); }),
              "Could not open file " + missing + " for reading");
    EXPECT_EQ(read, nullptr);

    const QString garbage = path("garbage.javagold");
    writeFile(garbage, "this is not a gold file");
    EXPECT_EQ(runtimeErrorOf([&] { ProtoIO::read(read, garbage); }),
              "Could not deserialize from file " + garbage);
    EXPECT_EQ(read, nullptr);

    // A directory opens but cannot be read: no empty gold file may come of it.
    EXPECT_EQ(runtimeErrorOf([&] { ProtoIO::read(read, dir.path()); }),
              "Could not deserialize from file " + dir.path());
    EXPECT_EQ(read, nullptr);

    // The first two error texts are compared exactly; the third one, for the directory, is only
    // counted.
    EXPECT_EQ(log.at(Logger::L_ERROR).mid(0, 2),
              (QList<QString>{"Could not open file " + missing + " for reading",
                              "Could not deserialize from file " + garbage}));
    EXPECT_EQ(log.at(Logger::L_ERROR).size(), 3);
}

TEST_F(ProtoIOTest, EveryTruncationIsReadOrRejectedSafely)
{
    const QByteArray whole = bytesOf(twoClasses());
    int accepted = 0;
    // Tries every proper prefix of the valid file, from 0 bytes up to one byte short of the whole.
    for (int length = 0; length < whole.size(); ++length) {
        writeFile(path("cut.javagold"), whole.left(length));
        JClasses* read = nullptr;
        try {
            ProtoIO::read(read, path("cut.javagold"));
            ++accepted;
            // A cut that falls between two records is a shorter, valid file.
            EXPECT_LE(read->classes_size(), 1) << length;
            delete read;
        } catch (const std::runtime_error&) {
            // A rejected prefix must leave read null, so no partial message leaks out.
            EXPECT_EQ(read, nullptr) << length;
        }
    }
    // The empty prefix and the one ending after the first class.
    EXPECT_EQ(accepted, 2);
}

TEST_F(ProtoIOTest, SizeLimitIsSixtyFourMebibytes)
{
    // JClasses { classes { filename: <n bytes> } }: tag, 4-byte length, tag, 4-byte length.
    const int limit = 64 * 1024 * 1024;
    auto record = [](int total) {
        JClass c;
        // total - 10 leaves room for the framing. For limit = 67108864 the filename has 67108854
        // bytes, and both lengths fit in 4-byte varints, so 1 + 4 + 1 + 4 + 67108854 = 67108864.
        c.set_filename(std::string(size_t(total - 10), 'f'));
        JClasses all;
        *all.add_classes() = c;
        return all;
    };
    const JClasses exact = record(limit);
    // Guards the arithmetic: if the framing were sized differently, the test would not sit exactly
    // at the limit.
    ASSERT_EQ(exact.ByteSizeLong(), size_t(limit));
    ProtoIO::write(&exact, path("exact.javagold"));
    JClasses* read = nullptr;
    ProtoIO::read(read, path("exact.javagold"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->classes_size(), 1);
    delete read;
    read = nullptr;

    // One more record behind a full 64 MiB: a reader that stopped at the limit would take the
    // first record for the whole file.
    JClasses over = exact;
    // over exceeds the limit only by this second small record.
    over.add_classes()->set_name("Lp/Late;");
    ProtoIO::write(&over, path("over.javagold"));
    EXPECT_EQ(runtimeErrorOf([&] { ProtoIO::read(read, path("over.javagold")); }),
              "Could not deserialize from file " + path("over.javagold"));
    EXPECT_EQ(read, nullptr);
}

TEST_F(ProtoIOTest, LoaderFindsTheFirstOccurrenceByExactName)
{
    JClasses all = twoClasses();
    // A second Lp/A; with version 99 comes after B, so lookups must return the first one, which
    // has version 52.
    JClass* again = all.add_classes();
    again->set_name("Lp/A;");
    again->set_major_version(99);
    ProtoIO::write(&all, path("dup.javagold"));

    ProtoClassLoader loader(path("dup.javagold"));
    // The test owns what defineClass returns, so each result is wrapped to be deleted.
    std::unique_ptr<Class> first(loader.defineClass("Lp/A;"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getMajorVersion(), 52);
    // Names are matched exactly: the dotted form, a different case, a missing semicolon and the
    // empty name all give nullptr.
    EXPECT_EQ(loader.defineClass("p.A"), nullptr);
    EXPECT_EQ(loader.defineClass("Lp/a;"), nullptr);
    EXPECT_EQ(loader.defineClass("Lp/A"), nullptr);
    EXPECT_EQ(loader.defineClass(""), nullptr);

    // Each call makes a new object; loadClass keeps one.
    std::unique_ptr<Class> second(loader.defineClass("Lp/A;"));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(loader.loadClass("Lp/B;"), loader.loadClass("Lp/B;"));

    loader.loadAllClasses();
    const QMap<QString, Class*> classes = loader.getAllClasses();
    // The map holds each name once even though Lp/A; appears twice, and QMap keys come out sorted.
    EXPECT_EQ(classes.keys(), (QList<QString>{"Lp/A;", "Lp/B;"}));
    EXPECT_EQ(classes.value("Lp/A;")->getMajorVersion(), 52);
    EXPECT_EQ(classes.value("Lp/B;")->getPermission(), Permission::PACKAGE);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(ProtoIOTest, UnreadableGoldFilesGiveAnEmptyLoader)
{
    const QString missing = path("missing.javagold");
    {
        // The constructor does not throw for an unreadable file; it logs the error and the loader
        // then behaves as empty.
        ProtoClassLoader loader(missing);
        loader.loadAllClasses();
        EXPECT_TRUE(loader.getAllClasses().isEmpty());
        EXPECT_EQ(loader.loadClass("Lp/A;"), nullptr);
    }
    const QString garbage = path("garbage.javagold");
    writeFile(garbage, QByteArray("\x0a\xff\xff\xff\x7f", 5));
    {
        ProtoClassLoader loader(garbage);
        loader.loadAllClasses();
        EXPECT_TRUE(loader.getAllClasses().isEmpty());
    }
    // Each unreadable file logs exactly one error and nothing else.
    EXPECT_EQ(log.lines, (QList<QPair<int, QString>>{
                             {Logger::L_ERROR, "Could not open file " + missing + " for reading"},
                             {Logger::L_ERROR, "Could not deserialize from file " + garbage}}));
}

// Memory running out is no fault of the file: wherever one allocation of the read fails (the
// open, the stream's buffer, the parse), the loader throws std::bad_alloc or has every class.
TEST_F(ProtoIOTest, MemoryRunningOutWhileReadingNeverLosesClasses)
{
    if (!FailingAllocation::available())
        GTEST_SKIP() << "the sanitizer's allocator cannot be stood in for";
    const QString gold = path("two.javagold");
    const JClasses two = twoClasses();
    ProtoIO::write(&two, gold);
    int interrupted = 0;
    // n is the number, counting from 1, of the allocation that is made to fail. It grows until a
    // whole construction completes before reaching the nth allocation.
    for (long n = 1;; ++n) {
        std::unique_ptr<ProtoClassLoader> loader;
        FailingAllocation::failNth(n);
        try {
            loader.reset(new ProtoClassLoader(gold));
        } catch (const std::bad_alloc&) {
        }
        // disarm returns false when the armed failure never fired, meaning the read needed fewer
        // than n allocations; the loader must then exist.
        if (!FailingAllocation::disarm()) {
            // Every allocation of the read has failed once.
            ASSERT_TRUE(loader);
            break;
        }
        // Construction threw std::bad_alloc: this is counted, and there is nothing further to
        // check for this n.
        if (!loader) {
            ++interrupted;
            continue;
        }
        // A constructor that survived a failed allocation must still hold every class, not a
        // partial set.
        loader->loadAllClasses();
        EXPECT_EQ(loader->getAllClasses().keys(), (QList<QString>{"Lp/A;", "Lp/B;"}))
            << "allocation " << n;
    }
    // At least one failure must reach the caller, or the injection never touched the read.
    EXPECT_GT(interrupted, 0);
    // Running out of memory is not logged as a file error.
    EXPECT_EQ(log.at(Logger::L_ERROR), QStringList());
}

// A file that reads as valid but holds no class would let every test against it pass unseen:
// zero bytes, or a message that carries only a field this schema does not know.
TEST_F(ProtoIOTest, GoldFileWithoutClassesIsUsedWithAWarning)
{
    const QString empty = path("empty.javagold");
    writeFile(empty, QByteArray());
    const QString headerOnly = path("header.javagold");
    writeFile(headerOnly, QByteArray("\x10\x01", 2));
    for (const QString& file : {empty, headerOnly}) {
        ProtoClassLoader loader(file);
        loader.loadAllClasses();
        // Both files load without an error, yet the loader is empty; the only sign is the warning
        // checked below.
        EXPECT_TRUE(loader.getAllClasses().isEmpty());
        EXPECT_EQ(loader.loadClass("Lp/A;"), nullptr);
    }
    EXPECT_EQ(log.lines, (QList<QPair<int, QString>>{
                             {Logger::L_WARN, "Gold file " + empty + " holds no classes"},
                             {Logger::L_WARN, "Gold file " + headerOnly + " holds no classes"}}));
}

TEST_F(ProtoIOTest, NamesWithZeroBytesOrInvalidUtf8AreFoundByTheirText)
{
    JClasses all;
    // The explicit lengths keep the zero byte and what follows it, so both names share the text
    // before the zero.
    all.add_classes()->set_name(std::string("Lp/A;\0first", 11));
    all.add_classes()->set_name(std::string("Lp/A;\0second", 12));
    // These two bytes are not valid UTF-8; the lookup below finds the class by two replacement
    // characters (U+FFFD).
    all.add_classes()->set_name("Lp/\xff\xfe;");
    all.mutable_classes(2)->set_major_version(7);
    all.mutable_classes(2)->add_interfaces(std::string("\0", 1));
    ProtoIO::write(&all, path("odd.javagold"));

    ProtoClassLoader loader(path("odd.javagold"));
    loader.loadAllClasses();
    // Three records give two classes: the two names that differ only after their zero byte count
    // once.
    EXPECT_EQ(loader.getAllClasses().size(), 2);
    const Class* a = loader.loadClass("Lp/A;");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getName().descriptor, "Lp/A;");
    const Class* odd = loader.loadClass(QString::fromUtf8("Lp/\xef\xbf\xbd\xef\xbf\xbd;"));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->getMajorVersion(), 7);
    // An interface name made of one zero byte gives an interface entry with kind -1.
    EXPECT_EQ(odd->getInterfaces()[0].kind, -1);
}
