#include "JarFileReader.h"
#include "Class.h"
#include "ClassFileBuilder.h"
#include "FileSystemClassLoader.h"
#include "JarFileClassLoader.h"
#include "JavaClassLoader.h"
#include "LoaderTestSupport.h"
#include "ParentClassLoader.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <string>
#include <tuple>

namespace {

const QString errorOpenLine = QStringLiteral("beginSession() archive_read_open failed %1");

class JarFileReaderTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    LogCapture log;

    QString path(const QString& name) const { return dir.filePath(name); }

    // A deflated archive `name` of la/Base.class that claims `extra` bytes more than the entry
    // inflates to, wherever the archive states its size: the local header (offset 22), the
    // data descriptor (12) and the central directory (24).
    void writeArchiveClaimingMore(const QString& name, const QByteArray& base, int extra)
    {
        writeArchive(path(name), {{"la/Base.class", base}}, ArchiveFormat::ZipDeflated);
        QByteArray zip = readFile(path(name));
        const auto claim = [&](int at) {
            const quint32 size = quint32(base.size() + extra);
            for (int i = 0; i < 4; ++i)
                zip[at + i] = char(size >> (8 * i));
        };
        claim(22);
        const int descriptor = zip.indexOf(QByteArray("PK\x07\x08", 4));
        if (descriptor > 0)
            claim(descriptor + 12);
        claim(zip.indexOf(QByteArray("PK\x01\x02", 4)) + 24);
        writeFile(path(name), zip);
    }

    // The deflate stream of `data`, as the archive library writes it into a ZIP entry.
    QByteArray deflated(const QByteArray& data)
    {
        writeArchive(path("deflate.zip"), {{"x", data}}, ArchiveFormat::ZipDeflated);
        const QByteArray zip = readFile(path("deflate.zip"));
        const auto field = [&](int at, int size) {
            quint32 value = 0;
            for (int i = size - 1; i >= 0; --i)
                value = value << 8 | quint8(zip.at(at + i));
            return int(value);
        };
        const int record = zip.indexOf(QByteArray("PK\x01\x02", 4));
        return zip.mid(30 + field(26, 2) + field(28, 2), field(record + 20, 4));
    }
};

// The offset of a ZIP archive's central directory, from its end-of-central-directory record.
qint64 centralDirectoryOffset(const QByteArray& zip)
{
    const int eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 20 > zip.size())
        return -1;
    const auto byte = [&](int i) { return quint32(quint8(zip.at(eocd + 16 + i))); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Appends the low `size` bytes of `value`, little-endian.
void put(QByteArray* out, quint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        out->append(char(value >> (8 * i)));
}

quint32 crc32Of(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A ZIP archive written record by record, its entries stored: the local headers with their
// data, then the central directory in the same order, then its end record.
struct HandMadeZip
{
    QByteArray locals;
    QByteArray directory;
    int count = 0;

    // The data is stored whatever `method` says; `extra` goes into the directory record only.
    void add(const QByteArray& name, const QByteArray& data, quint16 method = 0, quint16 flags = 0,
             const QByteArray& extra = QByteArray())
    {
        addRecords(name, data, method, flags, crc32Of(data), quint32(data.size()),
                   quint32(data.size()), extra);
    }

    // An entry whose bytes in the file are `stored` (as `method` left them), under the CRC and
    // sizes that both its records state; `extra` is the directory record's extra field.
    void add(const QByteArray& name, const QByteArray& stored, quint16 method, quint32 crc,
             quint32 compressedSize, quint32 size, const QByteArray& extra = QByteArray())
    {
        addRecords(name, stored, method, 0, crc, compressedSize, size, extra);
    }

    void addRecords(const QByteArray& name, const QByteArray& stored, quint16 method, quint16 flags,
                    quint32 crc, quint32 compressedSize, quint32 size, const QByteArray& extra)
    {
        const int offset = locals.size();
        put(&locals, 0x04034b50, 4);
        put(&directory, 0x02014b50, 4);
        put(&directory, 20, 2);
        for (QByteArray* out : {&locals, &directory}) {
            // Version 2.0, flags, the method, no date; CRC, sizes; name, extra field.
            put(out, 20, 2);
            put(out, flags, 2);
            put(out, method, 2);
            put(out, 0, 4);
            put(out, crc, 4);
            put(out, compressedSize, 4);
            put(out, size, 4);
            put(out, quint64(name.size()), 2);
            put(out, out == &directory ? quint64(extra.size()) : 0, 2);
        }
        // No comment, disk 0, no attributes, then where the local header is.
        put(&directory, 0, 6);
        put(&directory, 0, 4);
        put(&directory, quint64(offset), 4);
        directory += name + extra;
        locals += name + stored;
        ++count;
    }

    // An end record stating `stated` entries, a directory of `size` bytes at `offset`.
    static QByteArray endRecord(quint64 stated, quint64 size, quint64 offset, int commentSize)
    {
        QByteArray end;
        put(&end, 0x06054b50, 4);
        put(&end, 0, 4);
        put(&end, stated, 2);
        put(&end, stated, 2);
        put(&end, size, 4);
        put(&end, offset, 4);
        put(&end, quint64(commentSize), 2);
        return end;
    }

    // The whole archive; its end record states `stated` entries (by default the count, cut to
    // 16 bits as a writer without ZIP64 records does) and carries `comment`.
    QByteArray bytes(int stated = -1, const QByteArray& comment = QByteArray()) const
    {
        return locals + directory +
               endRecord(quint64(stated < 0 ? count : stated), quint64(directory.size()),
                         quint64(locals.size()), comment.size()) +
               comment;
    }

    // The whole archive with a ZIP64 end record stating `stated64` entries and its locator;
    // the end record holds the real values or, when `saturated`, all ones.
    QByteArray bytes64(quint64 stated64, bool saturated) const
    {
        QByteArray end64;
        put(&end64, 0x06064b50, 4);
        put(&end64, 44, 8);
        put(&end64, 45, 2);
        put(&end64, 45, 2);
        put(&end64, 0, 8);
        put(&end64, stated64, 8);
        put(&end64, stated64, 8);
        put(&end64, quint64(directory.size()), 8);
        put(&end64, quint64(locals.size()), 8);
        put(&end64, 0x07064b50, 4);
        put(&end64, 0, 4);
        put(&end64, quint64(locals.size() + directory.size()), 8);
        put(&end64, 1, 4);
        return locals + directory + end64 +
               (saturated ? endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
                          : endRecord(quint64(count), quint64(directory.size()),
                                      quint64(locals.size()), 0));
    }
};

// What `reason` gives for a reader whose last failure has `number` and `text` (none when null),
// set through the library's own error interface as its failures set it; "std::bad_alloc" when
// it throws that.
QString reasonOf(QString (*reason)(archive*), int number, const char* text)
{
    archive* a = archive_read_new();
    if (text)
        archive_set_error(a, number, "%s", text);
    QString result;
    try {
        result = reason(a);
    } catch (const std::bad_alloc&) {
        result = QStringLiteral("std::bad_alloc");
    }
    archive_read_free(a);
    return result;
}

} // namespace

TEST_F(JarFileReaderTest, ListsClassEntriesInArchiveOrderAndReadsTheirBytes)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("lb/Other.class");
    writeArchive(path("p.jar"),
                 {{"p/A.class", a},
                  {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"},
                  {"p/B.class", b},
                  {"p/Foo.CLASS", a},
                  {"module-info.class", b}},
                 ArchiveFormat::ZipDeflated);

    JarFileReader reader(path("p.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lp/A;", "Lp/B;", "Lmodule-info;"}));
    EXPECT_EQ(reader.readClass("Lp/B;"), b);
    EXPECT_EQ(reader.readClass("Lp/A;"), a);
    EXPECT_EQ(reader.readClass("Lmodule-info;"), b);
    EXPECT_TRUE(reader.readClass("Lp/Foo;").isEmpty());
    EXPECT_TRUE(reader.readClass("Lp/Missing;").isEmpty());
    EXPECT_TRUE(reader.readClass("p/A").isEmpty());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(JarFileReaderTest, ReadsArchivesMadeByTheJarTool)
{
    JarFileReader reader(fixture("archives/all.jar"));
    QStringList sorted = reader.classNames;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"LTop;", "Lla/Base;", "Lla/Hidden;", "Lla/Outer$Inner;",
                                   "Lla/Outer;", "Lla/Peer;", "Llb/Orphan;", "Llb/Other;",
                                   "Llb/Sub;", "Llb/SubSub;", "Llc/Gone;"}));
    EXPECT_EQ(reader.readClass("Lla/Outer$Inner;"), fixtureClass("la/Outer$Inner.class"));
    EXPECT_EQ(reader.readClass("LTop;"), fixtureClass("Top.class"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(JarFileReaderTest, KeepsAPrefixDirectoryInsideTheDescriptor)
{
    JarFileReader reader(fixture("archives/prefixed.jar"));
    EXPECT_TRUE(reader.classNames.contains("LWEB-INF/classes/la/Base;"));
    EXPECT_FALSE(reader.classNames.contains("Lla/Base;"));
    EXPECT_EQ(reader.readClass("LWEB-INF/classes/la/Base;"), fixtureClass("la/Base.class"));
    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
}

TEST_F(JarFileReaderTest, ReadsATarArchiveNamedJar)
{
    JarFileReader reader(fixture("archives/tar.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lla/Base;"}));
    EXPECT_EQ(reader.readClass("Lla/Base;"), fixtureClass("la/Base.class"));
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(JarFileReaderTest, DuplicateEntriesAreListedTwiceAndOneOfThemIsReadEveryTime)
{
    const QByteArray first = fixtureClass("la/Base.class");
    const QByteArray second = fixtureClass("la/Peer.class");
    // A ZIP archive gives the copy that its directory lists last; a walk gives the first.
    for (const ArchiveFormat format : {ArchiveFormat::ZipStored, ArchiveFormat::Tar}) {
        writeArchive(path("dup.jar"), {{"p/A.class", first}, {"p/A.class", second}}, format);
        JarFileReader reader(path("dup.jar"));
        const QByteArray read = format == ArchiveFormat::Tar ? first : second;
        EXPECT_EQ(reader.classNames, QStringList({"Lp/A;", "Lp/A;"}));
        EXPECT_EQ(reader.readClass("Lp/A;"), read);
        EXPECT_EQ(reader.readClass("Lp/A;"), read);
        EXPECT_EQ(reader.readClass("Lp/A;"), read);
    }
}

TEST_F(JarFileReaderTest, MissingArchiveLogsItsOpenFailureOnEveryRead)
{
    const QString missing = path("missing.jar");
    JarFileReader reader(missing);
    EXPECT_TRUE(reader.classNames.isEmpty());
    ASSERT_EQ(log.lines.size(), 1);
    const LogLine failure = log.lines.first();
    EXPECT_EQ(failure.level, Logger::L_ERROR);
    // The line names the archive and the system's reason.
    EXPECT_EQ(failure.text, errorOpenLine.arg(missing + ": No such file or directory"));

    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
    EXPECT_EQ(log.lines, QList<LogLine>({failure, failure, failure}));

    // The same holds while loading every class: one line per request.
    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
    EXPECT_TRUE(reader.readClass("Lla/Peer;").isEmpty());
    EXPECT_EQ(log.lines.size(), 5);
}

TEST_F(JarFileReaderTest, GarbageIsNotAnArchive)
{
    writeFile(path("garbage.jar"), QByteArray(3000, 'x'));
    JarFileReader reader(path("garbage.jar"));
    EXPECT_TRUE(reader.classNames.isEmpty());
    // The line names the file, as for a file that is missing.
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_ERROR,
                                          errorOpenLine.arg(path("garbage.jar") +
                                                            ": Unrecognized archive format")}}));
}

TEST_F(JarFileReaderTest, CorruptArchiveKeepsWhatWasListedBeforeTheDamage)
{
    writeArchive(path("corrupt.jar"),
                 {{"p/A.class", fixtureClass("la/Base.class")},
                  {"p/B.class", fixtureClass("la/Peer.class")},
                  {"p/C.class", fixtureClass("lb/Other.class")}},
                 ArchiveFormat::ZipStored);
    QByteArray bytes = readFile(path("corrupt.jar"));
    // Damage the local header of the second entry.
    const int second = bytes.indexOf(QByteArray("PK\x03\x04", 4), 4);
    ASSERT_GT(second, 0);
    bytes.replace(second, 4, "XXXX");
    writeFile(path("corrupt.jar"), bytes);

    // The central directory lists every entry; only the damaged one cannot be read.
    JarFileReader reader(path("corrupt.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lp/A;", "Lp/B;", "Lp/C;"}));
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(reader.readClass("Lp/A;"), fixtureClass("la/Base.class"));
    EXPECT_TRUE(reader.readClass("Lp/B;").isEmpty());
    EXPECT_EQ(reader.readClass("Lp/C;"), fixtureClass("lb/Other.class"));
    EXPECT_EQ(log.lines,
              QList<LogLine>({{Logger::L_WARN, "Problem reading archive " + path("corrupt.jar") +
                                                   " - the local header of p/B.class "
                                                   "is missing"}}));
    log.lines.clear();

    // A JAR cut short, its directory gone, is walked: it keeps the classes before the cut, and
    // the listing says that it is not the whole archive, naming it and the library's reason.
    const QByteArray jar = readFile(fixture("archives/all.jar"));
    writeFile(path("cut.jar"), jar.left(jar.size() / 5));
    JarFileReader cut(path("cut.jar"));
    EXPECT_GT(cut.classNames.size(), 0);
    EXPECT_LT(cut.classNames.size(), 11);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_EQ(log.lines.last(),
              LogLine({Logger::L_WARN, "Problem reading archive " + path("cut.jar") +
                                           " - Truncated ZIP file header"}));
}

TEST_F(JarFileReaderTest, ZeroSizeEntryWarnsOnEveryRead)
{
    writeArchive(path("empty.jar"), {{"p/Empty.class", QByteArray()}}, ArchiveFormat::ZipStored);
    JarFileReader reader(path("empty.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lp/Empty;"}));
    EXPECT_TRUE(reader.readClass("Lp/Empty;").isEmpty());
    EXPECT_TRUE(reader.readClass("Lp/Empty;").isEmpty());
    const LogLine warning{
        Logger::L_WARN,
        QString("Problem reading p.Empty in archive %1 - read 0 bytes").arg(path("empty.jar"))};
    EXPECT_EQ(log.lines, QList<LogLine>({warning, warning}));
}

TEST_F(JarFileReaderTest, StreamedEntriesOfUnknownSizeAreReadToTheirEnd)
{
    // Without its central directory a JAR is read as a stream, and the jar tool's deflated
    // entries carry their sizes only in a data descriptor after the data.
    const QByteArray jar = readFile(fixture("archives/all.jar"));
    const qint64 directory = centralDirectoryOffset(jar);
    ASSERT_GT(directory, 0);
    writeFile(path("streamed.jar"), jar.left(int(directory)));

    JarFileReader reader(path("streamed.jar"));
    EXPECT_EQ(reader.classNames.size(), 11);
    // Every entry is there, but the archive's closing directory is not.
    EXPECT_EQ(log.lines,
              QList<LogLine>({{Logger::L_WARN, "Problem reading archive " + path("streamed.jar") +
                                                   " - its central directory is missing or "
                                                   "unreadable; its entries were read one by one"},
                              {Logger::L_WARN, "Problem reading archive " + path("streamed.jar") +
                                                   " - it ended early"}}));
    log.lines.clear();
    // lc/Gone is the last entry: its data descriptor ends the file.
    for (const char* name : {"la/Base", "lb/SubSub", "la/Outer$Inner", "Top", "lc/Gone"}) {
        const QString relative = QString::fromLatin1(name);
        EXPECT_EQ(reader.readClass("L" + relative + ";"), fixtureClass(relative + ".class"))
            << name;
    }
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.first().text.toStdString();
}

TEST_F(JarFileReaderTest, EntryLongerThanItsDataYieldsNothing)
{
    const QByteArray base = fixtureClass("la/Base.class");
    writeArchiveClaimingMore("lie.jar", base, 10);

    JarFileReader reader(path("lie.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lla/Base;"}));
    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.first().level, Logger::L_WARN);
    EXPECT_TRUE(log.lines.first().text.startsWith("Problem reading la.Base in archive " +
                                                  path("lie.jar") + " - "))
        << log.lines.first().text.toStdString();
}

TEST_F(JarFileReaderTest, EntryProblemsNameClassAndArchiveWithoutTheLibrarysLineBreak)
{
    const QByteArray base = fixtureClass("la/Base.class");
    // One byte more than the entry inflates to.
    writeArchiveClaimingMore("wrong.jar", base, 1);

    JarFileReader reader(path("wrong.jar"));
    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
    // The library's message ends in a line break, which would leave a blank line in the log.
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN,
                                          QString("Problem reading la.Base in archive %1 - ZIP "
                                                  "uncompressed data is wrong size (read %2, "
                                                  "expected %3)")
                                              .arg(path("wrong.jar"))
                                              .arg(base.size())
                                              .arg(base.size() + 1)}}));
}

// A failure that the library raises for want of memory, set through its own error interface as
// its failing allocations set it, stands in for memory running out inside the library.
TEST_F(JarFileReaderTest, MemoryRunningOutInTheLibraryThrowsLikeAFailedAllocation)
{
    const auto reasonFor = [](int number, const char* text) {
        return reasonOf(JarFileReader::libraryError, number, text);
    };
    EXPECT_EQ(reasonFor(ENOMEM, "Can't allocate memory for Pathname"), "std::bad_alloc");
    EXPECT_EQ(reasonFor(ENOMEM, "Out of memory"), "std::bad_alloc");
    // The ZIP decompression's set-up fails only for want of memory, under the library's number
    // for a failure of its own (-1).
    EXPECT_EQ(reasonFor(-1, "Can't initialize ZIP decompression."), "std::bad_alloc");
    EXPECT_EQ(reasonFor(-1, "Passphrase required for this entry"),
              "Passphrase required for this entry");
    // An open that fails with neither a number nor a message failed an allocation.
    EXPECT_EQ(reasonOf(JarFileReader::openError, 0, nullptr), "std::bad_alloc");
    EXPECT_EQ(reasonOf(JarFileReader::openError, EIO, "x.jar: Permission denied"),
              "x.jar: Permission denied");
    EXPECT_EQ(reasonOf(JarFileReader::openError, -1, "Unrecognized archive format"),
              "Unrecognized archive format");
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(JarFileReaderTest, LibraryMessagesLoseEveryTrailingLineBreak)
{
    for (const char* text : {"Truncated ZIP file data\n", "Truncated ZIP file data\r\n",
                             "Truncated ZIP file data\n\n", "Truncated ZIP file data\r\n\r\n"}) {
        EXPECT_EQ(reasonOf(JarFileReader::libraryError, -1, text), "Truncated ZIP file data")
            << text;
        EXPECT_EQ(reasonOf(JarFileReader::openError, -1, text), "Truncated ZIP file data") << text;
    }
}

TEST_F(JarFileReaderTest, EntryShorterThanItsClaimYieldsNothing)
{
    const QByteArray base = fixtureClass("la/Base.class");
    writeArchive(path("short.jar"), {{"la/Base.class", base}}, ArchiveFormat::Tar);
    // A tar header is 512 bytes; cut the entry's data in half.
    const QByteArray tar = readFile(path("short.jar"));
    writeFile(path("short.jar"), tar.left(512 + base.size() / 2));

    JarFileReader reader(path("short.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lla/Base;"}));
    log.lines.clear();
    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.first().level, Logger::L_WARN);
    // The archive ends inside the entry: the line names the archive, as for a cut ZIP archive.
    EXPECT_EQ(log.lines.first().text,
              "Problem reading archive " + path("short.jar") + " - Truncated tar archive");
}

TEST_F(JarFileReaderTest, OneSequentialPassGivesTheSameAnswersAndLinesAsSingleReads)
{
    // Rejected, empty and duplicate entries, in an order that makes the pass fall back.
    const QByteArray good = fixtureClass("la/Base.class");
    const QByteArray bad = good.left(good.size() / 2);
    const QList<ArchiveEntry> entries = {
        {"p/A.class", ClassFileBuilder::renamed(good, "p/A")},
        {"p/Bad.class", bad},
        {"README", "text"},
        {"p/Empty.class", {}},
        {"p/Bad.class", ClassFileBuilder::renamed(good, "p/Bad")},
        {"p/A.class", bad},
        {"q/C.class", ClassFileBuilder::renamed(fixtureClass("la/Peer.class"), "q/C")}};
    writeArchive(path("mixed.jar"), entries, ArchiveFormat::ZipDeflated);

    JarFileClassLoader single(path("mixed.jar"));
    for (const QString& name : single.reader->classNames)
        single.loadClass(name);
    const QList<LogLine> singleLines = log.lines;
    log.lines.clear();

    JarFileClassLoader pass(path("mixed.jar"));
    pass.loadAllClasses();
    EXPECT_EQ(log.lines, singleLines);
    EXPECT_EQ(pass.getAllClasses().keys(), single.getAllClasses().keys());
    // The copy of each name that the directory lists last is read.
    EXPECT_EQ(pass.getAllClasses().keys(), QStringList({"Lp/Bad;", "Lq/C;"}));
    // Both names stored twice are said to be at the listing; the rejected entry is reported
    // once per request: its own and its duplicate's.
    EXPECT_EQ(singleLines.size(), 5);
    EXPECT_TRUE(singleLines.at(1).text.contains(" - p/Bad.class is stored more than once"))
        << singleLines.at(1).text.toStdString();
    EXPECT_EQ(
        singleLines.at(3),
        LogLine({Logger::L_WARN, QString("Problem reading p.Empty in archive %1 - read 0 bytes")
                                     .arg(path("mixed.jar"))}));
    EXPECT_EQ(singleLines.at(2), singleLines.at(4));
    EXPECT_TRUE(singleLines.at(2).text.startsWith("p.A: ")) << singleLines.at(2).text.toStdString();
}

TEST_F(JarFileReaderTest, ThousandsOfArchivesLoadWithinTheDefaultFileLimit)
{
    // The default soft limit of a login session; every archive must be closed between reads.
    const FileLimit limit(1024);

    const QByteArray jar = readFile(fixture("archives/one.jar"));
    const int count = 3000;
    const int filesBefore = openFileCount();
    {
        ParentClassLoader parent;
        for (int i = 0; i < count; ++i) {
            const QString name = path(QString("lib%1.jar").arg(i));
            writeFile(name, jar);
            parent.loaders.append(new JarFileClassLoader(name));
        }
        EXPECT_EQ(openFileCount(), filesBefore);
        parent.loadAllClasses();
        EXPECT_EQ(parent.getAllClasses().size(), count);
        EXPECT_NE(parent.loadClass("Lla/Peer;"), nullptr);
        EXPECT_EQ(openFileCount(), filesBefore);
    }
    // Nothing but each later copy's one line on sharing its class with the first.
    EXPECT_EQ(log.lines.size(), count - 1);
    EXPECT_EQ(log.startingWith("Classpath entries " + path("lib0.jar") + " and ").size(),
              count - 1);
}

TEST_F(JarFileReaderTest, HugeSizeClaimIsRefusedBeforeAnyAllocation)
{
    writeArchive(path("huge.jar"), {{"la/Base.class", fixtureClass("la/Base.class")}},
                 ArchiveFormat::Tar);
    QByteArray tar = readFile(path("huge.jar"));
    // The header's size field (offset 124, octal) claims 1 GiB; its checksum (offset 148) is
    // recomputed over the header with the checksum field read as blanks.
    tar.replace(124, 12, QByteArray("10000000000") + '\0');
    tar.replace(148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += quint8(tar.at(i));
    tar.replace(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0' + ' ');
    writeFile(path("huge.jar"), tar);

    JarFileReader reader(path("huge.jar"));
    ASSERT_EQ(reader.classNames, QStringList({"Lla/Base;"}));
    log.lines.clear();
    EXPECT_TRUE(reader.readClass("Lla/Base;").isEmpty());
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN,
                                          "Problem reading la.Base in archive " + path("huge.jar") +
                                              " - its size of 1073741824 bytes exceeds the limit "
                                              "of 67108864 bytes"}}));
}

TEST_F(JarFileReaderTest, ReadsInAnyOrderGiveTheFirstEntryOfEachName)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("la/Peer.class");
    const QByteArray c = fixtureClass("lb/Other.class");
    writeArchive(path("any.jar"),
                 {{"p/A.class", a},
                  {"p/B.class", b},
                  {"p/Empty.class", {}},
                  {"p/A.class", b},
                  {"q/C.class", c}},
                 ArchiveFormat::Tar);
    JarFileReader reader(path("any.jar"));
    // The first read passes every entry; the empty one is reported only when it is asked for.
    EXPECT_EQ(reader.readClass("Lq/C;"), c);
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_TRUE(reader.readClass("Lp/Empty;").isEmpty());
    EXPECT_EQ(reader.readClass("Lp/A;"), a);
    EXPECT_EQ(reader.readClass("Lp/A;"), a);
    EXPECT_EQ(reader.readClass("Lp/B;"), b);
    EXPECT_EQ(reader.readClass("Lq/C;"), c);
    EXPECT_TRUE(reader.readClass("Lp/Empty;").isEmpty());
    const LogLine empty{
        Logger::L_WARN,
        QString("Problem reading p.Empty in archive %1 - read 0 bytes").arg(path("any.jar"))};
    EXPECT_EQ(log.lines, QList<LogLine>({empty, empty}));
}

TEST_F(JarFileReaderTest, EntryFailingItsChecksumIsReadAsTheRuntimeReadsIt)
{
    const QByteArray base = fixtureClass("la/Base.class");
    const QByteArray peer = ClassFileBuilder::renamed(base, "la/Peer");
    writeArchive(path("crc.jar"), {{"la/Base.class", base}, {"la/Peer.class", peer}},
                 ArchiveFormat::ZipStored);
    QByteArray zip = readFile(path("crc.jar"));
    // One changed byte inside the first entry's stored data: java/lang/Object becomes
    // java/Lang/Object, still a well-formed class file, which the runtime loads.
    const int at = zip.indexOf("java/lang/Object");
    ASSERT_GT(at, 0);
    ASSERT_LT(at, zip.indexOf("la/Peer.class"));
    zip[at + 5] = 'L';
    writeFile(path("crc.jar"), zip);
    QByteArray changed = base;
    changed[changed.indexOf("java/lang/Object") + 5] = 'L';

    const auto checkLines = [&] {
        ASSERT_EQ(log.lines.size(), 1);
        EXPECT_EQ(log.lines.first().level, Logger::L_WARN);
        EXPECT_TRUE(log.lines.first().text.startsWith("Problem reading la.Base in archive " +
                                                      path("crc.jar") + " - ZIP bad CRC"))
            << log.lines.first().text.toStdString();
        EXPECT_TRUE(log.lines.first().text.endsWith("; read as the Java runtime reads it"));
        log.lines.clear();
    };
    JarFileReader reader(path("crc.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lla/Base;", "Lla/Peer;"}));
    EXPECT_EQ(reader.readClass("Lla/Base;"), changed);
    checkLines();
    EXPECT_EQ(reader.readClass("Lla/Peer;"), peer);
    EXPECT_TRUE(log.lines.isEmpty());

    // The same in one pass over the archive.
    JarFileClassLoader loader(path("crc.jar"));
    loader.loadAllClasses();
    checkLines();
    EXPECT_EQ(loader.getAllClasses().keys(), QStringList({"Lla/Base;", "Lla/Peer;"}));
}

TEST_F(JarFileReaderTest, CompressionThatNeedsAnOutsideProgramIsRefused)
{
    // A program of each such name on PATH, which would leave a mark if the reader ran it.
    const QString bin = path("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const char* program : {"lrzip", "grzip", "lzop"}) {
        const QString script = bin + "/" + program;
        writeFile(script, "#!/bin/sh\ntouch '" + path("ran-").toUtf8() + program + "'\ncat\n");
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ":" + savedPath);

    const QByteArray padding(200, '\0');
    const QList<QPair<QString, QByteArray>> cases = {
        {"lrzip", QByteArray("LRZI\x00\x06", 6) + padding},
        {"grzip", QByteArray("GRZipII\x00\x02\x04\x3a\x29", 12) + padding},
        {"lzop",
         QByteArray("\x89LZO\x00\r\n\x1a\n\x10\x30\x20\x80\x09\x40\x01\x05", 17) + padding}};
    for (const auto& c : cases) {
        const QString name = path(c.first + ".jar");
        writeFile(name, c.second);
        JarFileReader reader(name);
        EXPECT_TRUE(reader.readClass("Lp/A;").isEmpty());
        const LogLine refusal{Logger::L_WARN, "Not reading " + name + ": its " + c.first +
                                                  " compression needs an outside program"};
        EXPECT_EQ(log.lines, QList<LogLine>({refusal, refusal}));
        log.lines.clear();
    }
    qputenv("PATH", savedPath);
    EXPECT_EQ(QDir(dir.path()).entryList({"ran-*"}), QStringList());

    // What the library decompresses itself is still read.
    const QByteArray base = fixtureClass("la/Base.class");
    writeArchive(path("gz.jar"), {{"la/Base.class", base}}, ArchiveFormat::TarGzip);
    JarFileReader reader(path("gz.jar"));
    EXPECT_EQ(reader.readClass("Lla/Base;"), base);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(JarFileReaderTest, ReadsPastTheKeptLimitGiveTheAnswersAndLinesOfAFullRead)
{
    // More small classes than the readers below may keep, with an empty entry, one that the
    // parse rejects and a duplicate among them.
    const QByteArray classes[] = {fixtureClass("la/Base.class"), fixtureClass("la/Peer.class"),
                                  fixtureClass("lb/Other.class")};
    // Class p/C<i> made of classes[source].
    const auto classAt = [&classes](int source, int i) {
        return ClassFileBuilder::renamed(classes[source], QString("p/C%1").arg(i));
    };
    QList<ArchiveEntry> entries;
    for (int i = 0; i < 40; ++i)
        entries.append({QString("p/C%1.class").arg(i), classAt(i % 3, i)});
    entries.insert(5, {"p/Empty.class", {}});
    entries.insert(9, {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"});
    entries.insert(20, {"p/Bad.class", classes[0].left(100)});
    entries.append({"p/C7.class", classAt(0, 7)});
    const qint64 limit = 2048;

    for (const ArchiveFormat format :
         {ArchiveFormat::ZipDeflated, ArchiveFormat::ZipStored, ArchiveFormat::Tar}) {
        SCOPED_TRACE(int(format));
        const QString name = path(QString("many%1.jar").arg(int(format)));
        writeArchive(name, entries, format);
        // The copy of p/C7 that is read: the first in a walk, the directory's last in a ZIP.
        const bool isZip = format != ArchiveFormat::Tar;
        const auto classOf = [&](int i) {
            return isZip && i == 7 ? classAt(0, 7) : classAt(i % 3, i);
        };
        QList<LogLine> listingLines;
        if (isZip)
            listingLines.append({Logger::L_WARN, "Problem reading archive " + name +
                                                     " - p/C7.class is stored more than once; "
                                                     "the copy that the central directory lists "
                                                     "last is read"});

        JarFileClassLoader full(name);
        full.loadAllClasses();
        const QList<LogLine> fullLines = log.lines;
        EXPECT_EQ(fullLines.size(), 2 + listingLines.size());
        log.lines.clear();
        JarFileClassLoader single(name, limit);
        for (const QString& className : single.reader->classNames)
            single.loadClass(className);
        EXPECT_EQ(log.lines, fullLines);
        EXPECT_EQ(single.getAllClasses().keys(), full.getAllClasses().keys());
        log.lines.clear();

        // Any order gives the same entry of each name.
        JarFileReader reader(name, limit);
        QStringList names = reader.classNames;
        std::reverse(names.begin(), names.end());
        for (const QString& className : names) {
            const int i = className.mid(4).chopped(1).toInt();
            const QByteArray expected = className == "Lp/Empty;" ? QByteArray()
                                        : className == "Lp/Bad;" ? classes[0].left(100)
                                                                 : classOf(i);
            EXPECT_EQ(reader.readClass(className), expected) << className.toStdString();
        }
        const LogLine empty{
            Logger::L_WARN,
            QString("Problem reading p.Empty in archive %1 - read 0 bytes").arg(name)};
        EXPECT_EQ(log.lines, listingLines + QList<LogLine>({empty}));
        log.lines.clear();

        if (format == ArchiveFormat::Tar)
            continue;
        // A ZIP entry is read from its own position, not by a walk from the archive's start:
        // once the first local header is damaged, the others still read.
        QByteArray zip = readFile(name);
        zip.replace(0, 4, "XXXX");
        writeFile(name, zip);
        for (int i = 1; i < 40; ++i)
            EXPECT_EQ(reader.readClass(QString("Lp/C%1;").arg(i)), classOf(i)) << i;
        EXPECT_TRUE(log.lines.isEmpty());
    }
}

TEST_F(JarFileReaderTest, ClassesAreTheOnesTheCentralDirectoryNames)
{
    // The Java runtime finds a class through the central directory and reads it from where the
    // directory says, whatever the local header there is called. So must the access test.
    const QByteArray jar = readFile(fixture("archives/twins.jar"));
    const qint64 directory = centralDirectoryOffset(jar);
    // Each name occurs first in its local header, last in its directory record.
    const int peerLocal = jar.indexOf("la/Peer.class");
    const int peerRecord = jar.lastIndexOf("la/Peer.class") - 46;
    const int twinLocal = jar.indexOf("la/Peer.bak") - 30;
    ASSERT_GT(peerLocal, 0);
    ASSERT_LT(peerLocal, directory);
    ASSERT_GT(peerRecord, directory);
    ASSERT_GT(twinLocal, 0);
    const QString disagreement = QStringLiteral("Problem reading archive %1 - the local header of "
                                                "la/Peer.class disagrees with the central "
                                                "directory");

    // The local header alone renamed.
    QByteArray renamed = jar;
    renamed[peerLocal + 12] = 'z';
    const QString name = path("renamed.jar");
    writeFile(name, renamed);
    JarFileClassLoader loader(name);
    EXPECT_EQ(loader.reader->classNames, QStringList({"Lla/Base;", "Lla/Peer;"}));
    loader.loadAllClasses();
    EXPECT_EQ(loader.getAllClasses().keys(), QStringList({"Lla/Base;", "Lla/Peer;"}));
    EXPECT_EQ(loader.reader->readClass("Lla/Peer;"), fixtureClass("la/Peer.class"));
    const LogLine warning{Logger::L_WARN, disagreement.arg(name)};
    EXPECT_EQ(log.lines, QList<LogLine>({warning, warning}));
    log.lines.clear();

    // The directory record pointing at the local header of a twin with another name shares the
    // twin's bytes: it is refused, and the twin, whose name the header holds, stays.
    QByteArray pointed = jar;
    for (int i = 0; i < 4; ++i)
        pointed[peerRecord + 42 + i] = char(twinLocal >> (8 * i));
    writeFile(path("pointed.jar"), pointed);
    JarFileReader reader(path("pointed.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lla/Base;"}));
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN,
                                          "Problem reading archive " + path("pointed.jar") +
                                              " - 1 of its entries are stored inside the bytes of "
                                              "an entry before them; they were refused"}}));
}

TEST_F(JarFileReaderTest, NamesBeyondAsciiAreReadAsUtf8UnderTheCLocale)
{
    const QByteArray jar = readFile(fixture("archives/names.jar"));
    QByteArray mangled = jar;
    // One byte of the name in the directory record made into a byte that UTF-8 does not use.
    const QByteArray umlaut = QString::fromUtf8("Größe").toUtf8();
    const int record = mangled.lastIndexOf(umlaut);
    ASSERT_GT(record, centralDirectoryOffset(jar));
    mangled[record + 2] = '\xF8';
    writeFile(path("mangled.jar"), mangled);
    const qint64 directory = centralDirectoryOffset(jar);
    ASSERT_GT(directory, 0);
    writeFile(path("streamed.jar"), jar.left(int(directory)));

    const std::string savedLocale = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "C");
    JarFileClassLoader loader(fixture("archives/names.jar"));
    loader.loadAllClasses();
    JarFileReader mangledReader(path("mangled.jar"));
    const QList<LogLine> mangledLines = log.lines;
    log.lines.clear();
    JarFileReader streamedReader(path("streamed.jar"));
    setlocale(LC_ALL, savedLocale.c_str());

    EXPECT_EQ(loader.getAllClasses().keys(),
              QStringList({QString::fromUtf8("Lp/Größe;"), QStringLiteral("Lp/Zeta;")}));
    // A name that cannot be read costs its own entry, nothing more.
    EXPECT_EQ(mangledReader.classNames, QStringList({"Lp/Zeta;"}));
    // The runtime refuses the whole archive for it.
    const QString notUtf8 = "the name of entry p/Gr\\xF8\\xB6\\xC3\\x9Fe.class is not UTF-8";
    const QString mangledArchive = "Problem reading archive " + path("mangled.jar") + " - ";
    EXPECT_EQ(mangledLines,
              QList<LogLine>(
                  {{Logger::L_WARN, mangledArchive + "the Java runtime refuses it: " + notUtf8},
                   {Logger::L_WARN, mangledArchive + notUtf8}}));
    // The same when the archive is walked.
    EXPECT_EQ(streamedReader.classNames,
              QStringList({QString::fromUtf8("Lp/Größe;"), QStringLiteral("Lp/Zeta;")}));
}

TEST_F(JarFileReaderTest, EntriesUpToTheSizeLimitAreRead)
{
    // Zeros deflate to almost nothing, so the archive stays small.
    const qint64 limit = JavaClassLoader::maxClassFileSize;
    writeArchive(path("limit.jar"),
                 {{"p/Exact.class", QByteArray(int(limit), '\0')},
                  {"p/Over.class", QByteArray(int(limit + 1), '\0')}},
                 ArchiveFormat::ZipDeflated);
    const QByteArray zip = readFile(path("limit.jar"));
    ASSERT_LT(zip.size(), 1024 * 1024);

    JarFileReader reader(path("limit.jar"));
    EXPECT_EQ(reader.readClass("Lp/Exact;").size(), limit);
    EXPECT_TRUE(reader.readClass("Lp/Over;").isEmpty());
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN,
                                          "Problem reading p.Over in archive " + path("limit.jar") +
                                              " - its size of 67108865 bytes exceeds the limit of "
                                              "67108864 bytes"}}));
    log.lines.clear();

    // Written as a stream and walked without its directory, an entry tells its size only after
    // its data: the walk learns it by reading.
    archive* writer = archive_write_new();
    ASSERT_EQ(archive_write_set_format_zip(writer), ARCHIVE_OK);
    ASSERT_EQ(archive_write_set_format_option(writer, "zip", "compression", "deflate"), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path("streamed.jar"))),
              ARCHIVE_OK);
    for (const qint64 size : {limit, limit + 1}) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, size == limit ? "p/Exact.class" : "p/Over.class");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK);
        EXPECT_EQ(archive_write_data(writer, QByteArray(int(size), '\0').constData(), size_t(size)),
                  size);
        archive_entry_free(entry);
    }
    EXPECT_EQ(archive_write_close(writer), ARCHIVE_OK);
    archive_write_free(writer);
    const QByteArray stream = readFile(path("streamed.jar"));
    const qint64 directory = centralDirectoryOffset(stream);
    ASSERT_GT(directory, 0);
    writeFile(path("streamed.jar"), stream.left(int(directory)));

    JarFileReader streamed(path("streamed.jar"));
    log.lines.clear();
    EXPECT_EQ(streamed.readClass("Lp/Exact;").size(), limit);
    EXPECT_TRUE(streamed.readClass("Lp/Over;").isEmpty());
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN, "Problem reading p.Over in archive " +
                                                              path("streamed.jar") +
                                                              " - it exceeds the limit of 67108864 "
                                                              "bytes"}}));
}

TEST_F(JarFileReaderTest, DirectoryIsReadToItsStatedSizeWhateverCountItsEndRecordStates)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("la/Peer.class");
    HandMadeZip three;
    three.add("p/B.class", b);
    three.add("p/C.class", b);
    three.add("p/A.class", a);
    writeFile(path("three.jar"), three.bytes(2));
    JarFileReader reader(path("three.jar"));
    EXPECT_EQ(reader.classNames, QStringList({"Lp/B;", "Lp/C;", "Lp/A;"}));
    EXPECT_EQ(reader.readClass("Lp/A;"), a);

    // 70,001 entries without ZIP64 records: the count wraps to 4,465.
    HandMadeZip many;
    for (int i = 0; i < 70000; ++i)
        many.add("q/C" + QByteArray::number(i) + ".class", "x");
    many.add("p/A.class", a);
    writeFile(path("many.jar"), many.bytes());
    JarFileReader manyReader(path("many.jar"));
    EXPECT_TRUE(manyReader.readsConcurrently());
    EXPECT_EQ(manyReader.classNames.size(), 70001);
    EXPECT_EQ(manyReader.classNames.last(), "Lp/A;");
    EXPECT_EQ(manyReader.readClass("Lp/A;"), a);
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(JarFileReaderTest, NameStoredTwiceIsReadFromTheDirectorysLastRecordWithAWarning)
{
    // Two classes p.A: la.Base's members, and none as la.Peer.
    const QByteArray clean = ClassFileBuilder::renamed(fixtureClass("la/Base.class"), "p/A");
    const QByteArray other = ClassFileBuilder::renamed(fixtureClass("la/Peer.class"), "p/A");
    for (const bool cleanFirst : {true, false}) {
        HandMadeZip zip;
        zip.add("p/A.class", cleanFirst ? clean : other);
        zip.add("p/B.class", ClassFileBuilder::renamed(fixtureClass("la/Peer.class"), "p/B"));
        zip.add("p/A.class", cleanFirst ? other : clean);
        const QString name = path(cleanFirst ? "clean-first.jar" : "clean-last.jar");
        writeFile(name, zip.bytes());
        JarFileClassLoader loader(name);
        EXPECT_EQ(loader.reader->classNames, QStringList({"Lp/A;", "Lp/B;", "Lp/A;"}));
        EXPECT_EQ(log.lines,
                  QList<LogLine>({{Logger::L_WARN, "Problem reading archive " + name +
                                                       " - p/A.class is stored more than once; the "
                                                       "copy that the central directory lists last "
                                                       "is read"}}));
        log.lines.clear();
        loader.loadAllClasses();
        EXPECT_EQ(loader.reader->readClass("Lp/A;"), cleanFirst ? other : clean);
        const Class* cls = loader.getAllClasses().value("Lp/A;");
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->getFields().isEmpty(), cleanFirst);
        EXPECT_TRUE(log.lines.isEmpty());
    }
}

TEST_F(JarFileReaderTest, EndRecordBytesInTheCommentOrAfterTheArchiveHideNothing)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("la/Peer.class");
    HandMadeZip zip;
    zip.add("p/A.class", a);
    zip.add("p/B.class", b);
    // The end record of an empty archive, without the comment that would reach the file's end.
    const QByteArray endRecord = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    writeFile(path("comment.jar"), zip.bytes(-1, "made by hand " + endRecord + " done"));
    writeFile(path("appended.jar"), zip.bytes() + "appended " + endRecord + " done");
    for (const QString& name : {path("comment.jar"), path("appended.jar")}) {
        JarFileReader reader(name);
        EXPECT_TRUE(reader.readsConcurrently());
        EXPECT_EQ(reader.classNames, QStringList({"Lp/A;", "Lp/B;"}));
        EXPECT_EQ(reader.readClass("Lp/B;"), b);
    }
    EXPECT_TRUE(log.lines.isEmpty());

    // Nothing but end-record signatures: each is looked at once, and none is taken, so the file
    // is walked as one without an end record. Behind an archive, as many as an end record's
    // comment could hold are each passed over on the way to the archive's own end record.
    const QByteArray signature("PK\x05\x06", 4);
    writeFile(path("signatures.jar"), signature.repeated(30000));
    JarFileReader signatures(path("signatures.jar"));
    EXPECT_FALSE(signatures.readsConcurrently());
    EXPECT_TRUE(signatures.classNames.isEmpty());
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN,
                                          "Problem reading archive " + path("signatures.jar") +
                                              " - its central directory is missing or "
                                              "unreadable; its entries were read one by one"}}));
    writeFile(path("behind.jar"), zip.bytes() + signature.repeated(65535 / 4));
    JarFileReader behind(path("behind.jar"));
    EXPECT_TRUE(behind.readsConcurrently());
    EXPECT_EQ(behind.classNames, QStringList({"Lp/A;", "Lp/B;"}));
}

TEST_F(JarFileReaderTest, ZipWithoutItsDirectoryIsReadEntryByEntryWithOneWarning)
{
    const QByteArray a = ClassFileBuilder::renamed(fixtureClass("la/Base.class"), "p/A");
    const QByteArray b = ClassFileBuilder::renamed(fixtureClass("la/Peer.class"), "p/B");
    HandMadeZip zip;
    zip.add("p/A.class", a);
    zip.add("p/B.class", b);
    // Cut inside the directory, as a broken download is.
    writeFile(path("cut.jar"), zip.bytes().left(zip.locals.size() + 50));
    JarFileClassLoader loader(path("cut.jar"));
    EXPECT_EQ(loader.reader->classNames, QStringList({"Lp/A;", "Lp/B;"}));
    loader.loadAllClasses();
    EXPECT_EQ(loader.getAllClasses().keys(), QStringList({"Lp/A;", "Lp/B;"}));
    EXPECT_EQ(loader.reader->readClass("Lp/A;"), a);
    EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN,
                                          "Problem reading archive " + path("cut.jar") +
                                              " - its central directory is missing or "
                                              "unreadable; its entries were read one by one"}}));
}

TEST_F(JarFileReaderTest, LocalHeaderMethodOrChecksumUnlikeTheDirectorysIsWarnedAndPassedOver)
{
    const QByteArray a = fixtureClass("la/Base.class");
    HandMadeZip zip;
    zip.add("p/A.class", a);
    // The local header's method (offset 8) made deflated, or its CRC (offset 14) changed.
    QByteArray method = zip.bytes();
    method[8] = 8;
    QByteArray crc = zip.bytes();
    crc[14] = char(crc.at(14) ^ 1);
    for (const auto& patched :
         {qMakePair(QString("method.jar"), method), qMakePair(QString("crc.jar"), crc)}) {
        const QString name = path(patched.first);
        writeFile(name, patched.second);
        JarFileReader reader(name);
        EXPECT_EQ(reader.readClass("Lp/A;"), a) << patched.first.toStdString();
        EXPECT_EQ(log.lines,
                  QList<LogLine>({{Logger::L_WARN, "Problem reading archive " + name +
                                                       " - the local header of p/A.class disagrees "
                                                       "with the central directory"}}));
        log.lines.clear();
    }
}

TEST_F(JarFileReaderTest, ClassesForLaterReleasesArePassedOverWithOneWarningPerArchive)
{
    // A multi-release archive: each later copy of la.Base has no members, the base copy has.
    const QByteArray base = fixtureClass("la/Base.class");
    const QByteArray later = ClassFileBuilder::renamed(fixtureClass("la/Peer.class"), "la/Base");
    const QList<ArchiveEntry> entries = {
        {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nMulti-Release: true\n"},
        {"META-INF/versions/9/la/Base.class", later},
        {"META-INF/versions/9/module-info.class", fixtureClass("la/Peer.class")},
        {"META-INF/versions/9/la/notes.txt", "not a class"},
        {"la/Base.class", base},
        {"META-INF/versions/10/la/Base.class", later}};
    const QString passedOver("Problem reading archive %1 - %2 for later Java releases (under "
                             "META-INF/versions/) %3 passed over");
    // Read through the central directory, and walked (a tar archive, a ZIP archive cut inside
    // its directory).
    writeArchive(path("mr.jar"), entries, ArchiveFormat::ZipDeflated);
    writeArchive(path("mr.tar.jar"), entries, ArchiveFormat::Tar);
    writeFile(path("mr-cut.jar"),
              readFile(path("mr.jar")).left(centralDirectoryOffset(readFile(path("mr.jar"))) + 10));
    writeArchive(path("one.jar"), {entries.at(1), entries.at(4)}, ArchiveFormat::ZipStored);
    for (const QString name : {"mr.jar", "mr.tar.jar", "mr-cut.jar", "one.jar"}) {
        SCOPED_TRACE(name.toStdString());
        log.lines.clear();
        JarFileClassLoader loader(path(name));
        loader.loadAllClasses();
        EXPECT_EQ(loader.reader->classNames, QStringList({"Lla/Base;"}));
        const Class* cls = loader.getAllClasses().value("Lla/Base;");
        ASSERT_NE(cls, nullptr);
        EXPECT_FALSE(cls->getFields().isEmpty());
        const QString line = name == "one.jar"
                                 ? passedOver.arg(path(name), "1 class entry", "was")
                                 : passedOver.arg(path(name), "3 class entries", "were");
        EXPECT_EQ(log.texts(Logger::L_WARN).filter("META-INF/versions/"), QStringList({line}));
    }
}

TEST_F(JarFileReaderTest, ClassIsOnlyReadFromTheEntryOrFileNamedAfterIt)
{
    // p.A with la.Base's members is the real one; every look-alike holds a p.A without any,
    // and comes first.
    const QByteArray real = ClassFileBuilder::renamed(fixtureClass("la/Base.class"), "p/A");
    const QByteArray peer = fixtureClass("la/Peer.class");
    const QByteArray fake = ClassFileBuilder::renamed(peer, "p/A");
    const QStringList lookAlikes = {"p.A.class",   "p/A.class.class", "p.class/A.class",
                                    "./p/A.class", "../p/A.class",    "/p/A.class",
                                    "p\\A.class",  "p//A.class",      "BOOT-INF/classes/p/A.class"};
    QList<ArchiveEntry> entries;
    for (const QString& lookAlike : lookAlikes)
        entries.append({lookAlike, fake});
    entries.append({"p/A.class", real});
    // Another class, q.B; and p.F before the real one.
    entries.append({"r/A.class", ClassFileBuilder::renamed(peer, "q/B")});
    entries.append({"p/E.class", ClassFileBuilder::renamed(peer, "p/F")});
    entries.append({"p/F.class", ClassFileBuilder::renamed(peer, "p/F")});

    const auto expectRealOnes = [&](ClassLoader* loader, const QStringList& warnings) {
        loader->loadAllClasses();
        EXPECT_EQ(loader->getAllClasses().keys(), QStringList({"Lp/A;", "Lp/F;"}));
        const Class* cls = loader->getAllClasses().value("Lp/A;");
        ASSERT_NE(cls, nullptr);
        EXPECT_FALSE(cls->getFields().isEmpty());
        QStringList sorted = log.texts(Logger::L_WARN);
        sorted.sort();
        EXPECT_EQ(sorted, warnings);
        log.lines.clear();
    };
    const auto warnings = [&](const QString& holds, const QString& lookAlikeOf) {
        QStringList lines;
        for (const QString& lookAlike : lookAlikes)
            lines.append(holds.arg(lookAlike, "p.A", lookAlikeOf.arg("p/A.class")));
        lines.append(holds.arg("r/A.class", "q.B", lookAlikeOf.arg("q/B.class")));
        lines.append(holds.arg("p/E.class", "p.F", lookAlikeOf.arg("p/F.class")));
        lines.sort();
        return lines;
    };

    for (const ArchiveFormat format : {ArchiveFormat::ZipDeflated, ArchiveFormat::Tar}) {
        SCOPED_TRACE(int(format));
        writeArchive(path("names.jar"), entries, format);
        JarFileClassLoader loader(path("names.jar"));
        EXPECT_EQ(loader.reader->readClass("Lp/A;"), real);
        expectRealOnes(&loader,
                       warnings("Problem reading archive " + path("names.jar") +
                                    " - entry %1 holds class %2, which is only read from %3",
                                "entry %1"));
    }

    // Files under a classpath directory, where the paths can be had.
    for (const ArchiveEntry& entry : qAsConst(entries)) {
        if (!entry.path.startsWith('.') && !entry.path.startsWith('/') &&
            !entry.path.contains("//"))
            writeFile(path("tree/" + entry.path), entry.data);
    }
    FileSystemClassLoader tree{QDir(path("tree"))};
    QStringList treeWarnings;
    for (const QString& line : warnings("Problem reading class file " + path("tree/") +
                                            "%1 - it holds class %2, which is only read from %3",
                                        path("tree/") + "%1")) {
        if (!line.contains("tree/.") && !line.contains("tree//") && !line.contains("tree/p//"))
            treeWarnings.append(line);
    }
    expectRealOnes(&tree, treeWarnings);
}

TEST_F(JarFileReaderTest, Zip64RecordsThatAgreeWithTheEndRecordAreFollowed)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("la/Peer.class");
    HandMadeZip zip;
    zip.add("p/A.class", a);
    zip.add("p/B.class", b);
    // Added by a writer that always adds them, and by one whose end record needs them.
    for (const bool saturated : {false, true}) {
        SCOPED_TRACE(saturated);
        const QString name = path(saturated ? "saturated.jar" : "unneeded.jar");
        writeFile(name, zip.bytes64(2, saturated));
        JarFileReader reader(name);
        EXPECT_TRUE(reader.readsConcurrently());
        EXPECT_EQ(reader.classNames, QStringList({"Lp/A;", "Lp/B;"}));
        EXPECT_EQ(reader.readClass("Lp/B;"), b);
        EXPECT_TRUE(log.lines.isEmpty());
        log.lines.clear();
    }
}

TEST_F(JarFileReaderTest, ArchiveTheRuntimeRefusesIsReadWithOneWarningSayingWhy)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("la/Peer.class");
    struct Case
    {
        const char* file;
        QByteArray name;
        quint16 method;
        quint16 flags;
        QByteArray extra;
        QString reason;
    };
    const QList<Case> cases = {
        {"bzip2.jar", "p/B.class", 12, 0, {}, "entry p/B.class is compressed with method 12"},
        {"lzma.jar", "p/B.class", 14, 0, {}, "entry p/B.class is compressed with method 14"},
        {"xz.jar", "p/B.class", 95, 0, {}, "entry p/B.class is compressed with method 95"},
        {"encrypted.jar", "p/B.class", 0, 1, {}, "entry p/B.class is encrypted"},
        {"extra.jar", "p/B.class", 0, 0,
         QByteArray("\x99\x99\x05\x00"
                    "abcd",
                    8),
         "an extra field of entry p/B.class overruns its record"},
        // Its ZIP64 end record counts five entries.
        {"count.jar", "p/B.class", 0, 0, {}, "its ZIP64 end record disagrees with its end record"},
        // Fewer bytes after the last extra field than a field's header are no field.
        {"trailing.jar", "p/B.class", 0, 0,
         QByteArray("\x99\x99\x00\x00"
                    "abc",
                    7),
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HandMadeZip zip;
        zip.add("p/A.class", a);
        zip.add(c.name, b, c.method, c.flags, c.extra);
        zip.add("p/C.class", b);
        const QString name = path(c.file);
        writeFile(name, c.file == QLatin1String("count.jar") ? zip.bytes64(5, false) : zip.bytes());
        JarFileReader reader(name);
        EXPECT_TRUE(reader.readsConcurrently());
        EXPECT_EQ(reader.readClass("Lp/A;"), a);
        EXPECT_EQ(reader.readClass("Lp/C;"), b);
        QList<LogLine> expected;
        if (!c.reason.isEmpty())
            expected.append({Logger::L_WARN, "Problem reading archive " + name +
                                                 " - the Java runtime refuses it: " + c.reason});
        EXPECT_EQ(log.lines, expected);
        log.lines.clear();
    }
}

TEST_F(JarFileReaderTest, EndRecordIsTakenWhereTheRuntimeTakesIt)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("la/Peer.class");
    HandMadeZip zip;
    zip.add("p/A.class", a);
    zip.add("p/B.class", b);
    // A directory record of another archive, and an end record that names it as the whole
    // directory of an archive starting at that record, where there is no local header.
    HandMadeZip other;
    other.add("q/X.class", b);
    const QByteArray stray =
        other.directory + HandMadeZip::endRecord(1, quint64(other.directory.size()), 0, 0);
    HandMadeZip full;
    for (int i = 0; i < 65535; ++i)
        full.add("q/C" + QByteArray::number(i) + ".class", "x");
    const QString walked = "Problem reading archive %1 - its central directory is missing or "
                           "unreadable; its entries were read one by one";
    const struct
    {
        const char* file;
        QByteArray bytes;
        int classes;
        bool central;
    } cases[] = {
        {"comment.jar", zip.bytes(-1, QByteArray(40000, 'c')), 2, true},
        // The end record farther from the file's end than an end record and its comment reach.
        {"appended.jar", zip.bytes() + QByteArray(70000, 'x'), 2, false},
        {"empty.jar", HandMadeZip().bytes(), 0, true},
        {"stray.jar", zip.bytes() + stray + "some text", 2, true},
        // All ones in the count, and no ZIP64 records: the count is simply that.
        {"full.jar", full.bytes(), 65535, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = path(c.file);
        writeFile(name, c.bytes);
        JarFileReader reader(name);
        EXPECT_EQ(reader.readsConcurrently(), c.central);
        ASSERT_EQ(reader.classNames.size(), c.classes);
        if (c.classes == 2) {
            EXPECT_EQ(reader.classNames, QStringList({"Lp/A;", "Lp/B;"}));
            EXPECT_EQ(reader.readClass("Lp/B;"), b);
        }
        EXPECT_EQ(log.lines, c.central ? QList<LogLine>()
                                       : QList<LogLine>({{Logger::L_WARN, walked.arg(name)}}));
        log.lines.clear();
    }
}

TEST_F(JarFileReaderTest, EntryIsReadAsTheRuntimeReadsItWhateverItsBookkeepingSays)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray b = fixtureClass("la/Peer.class");
    const QByteArray d = deflated(a);
    const QByteArray longer = deflated(a + "junk");
    const int n = a.size();
    const QString compressed =
        QStringLiteral("ZIP compressed data is wrong size (read %1, expected %2)");
    const QString uncompressed =
        QStringLiteral("ZIP uncompressed data is wrong size (read %1, expected %2)");
    // Each entry p/A.class is followed by p/B.class; sizes stated as (compressed, uncompressed).
    struct Case
    {
        QByteArray stored;
        qint64 compressedSize;
        qint64 size;
        // What disagrees, and whether the runtime loads the class all the same.
        QString complaint;
        bool loaded;
        quint16 method = 8;
    };
    const QList<Case> cases = {
        // A compressed size larger than the data, reaching into the next local header.
        {d, d.size() + 60, n, compressed.arg(d.size()).arg(d.size() + 60), true},
        {a, n + 60, n, uncompressed.arg(n + 60).arg(n), true, 0},
        // Data longer than stated, padding after the deflate stream.
        {longer, longer.size(), n, uncompressed.arg(n + 4).arg(n), true},
        {d + QByteArray(16, '\0'), d.size() + 16, n, compressed.arg(d.size()).arg(d.size() + 16),
         true},
        // All ones stand for a ZIP64 size that no ZIP64 field gives: the runtime reads to the end.
        {d, d.size(), 0xFFFFFFFF, uncompressed.arg(n).arg(0xFFFFFFFFu), true},
        // Less than it claims: the runtime refuses the class.
        {d, d.size(), n + 10, uncompressed.arg(n).arg(n + 10), false},
        {d.left(d.size() - 20), d.size() - 20, n, "ZIP decompression failed (-5)", false},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        SCOPED_TRACE(i);
        HandMadeZip zip;
        // An extra field other than ZIP64's, as the jar tool writes.
        zip.add("p/A.class", c.stored, c.method, crc32Of(a), quint32(c.compressedSize),
                quint32(c.size), QByteArray("\xFE\xCA\0\0", 4));
        zip.add("p/B.class", b);
        const QString name = path(QString("case%1.jar").arg(i));
        writeFile(name, zip.bytes());
        JarFileReader reader(name);
        EXPECT_EQ(reader.classNames, QStringList({"Lp/A;", "Lp/B;"}));
        EXPECT_EQ(reader.readClass("Lp/A;"), c.loaded ? a : QByteArray());
        EXPECT_EQ(reader.readClass("Lp/B;"), b);
        const QString line = "Problem reading p.A in archive " + name + " - " + c.complaint;
        EXPECT_EQ(
            log.lines,
            QList<LogLine>({{Logger::L_WARN,
                             c.loaded ? line + "; read as the Java runtime reads it" : line}}));
        log.lines.clear();
    }

    // Of a name stored twice, the runtime runs the last copy, its checksum wrong or not.
    HandMadeZip twice;
    twice.add("p/A.class", b);
    twice.add("p/A.class", d, 8, crc32Of(a) ^ 1, quint32(d.size()), quint32(n));
    writeFile(path("twice.jar"), twice.bytes());
    JarFileReader reader(path("twice.jar"));
    log.lines.clear();
    EXPECT_EQ(reader.readClass("Lp/A;"), a);
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().text.contains(" - ZIP bad CRC: "));
}

TEST_F(JarFileReaderTest, EntriesStoredInsideTheBytesOfAnEarlierEntryAreRefusedUnread)
{
    const QByteArray a = fixtureClass("la/Base.class");
    const QByteArray d = deflated(a);
    // Directory records of an entry q/In.class, pointing wherever the test says.
    HandMadeZip inner;
    inner.add("q/In.class", fixtureClass("la/Peer.class"));
    const auto pointAt = [&](HandMadeZip* zip, int at) {
        QByteArray record = inner.directory;
        QByteArray offset;
        put(&offset, quint64(at), 4);
        zip->directory += record.replace(42, 4, offset);
        ++zip->count;
    };
    // 999 more records for one deflated entry, listed before its own: the one that its local
    // header names is kept.
    HandMadeZip shared;
    for (int i = 0; i < 999; ++i)
        pointAt(&shared, 0);
    shared.add("p/A.class", d, 8, crc32Of(a), quint32(d.size()), quint32(a.size()));
    // A stored entry holding the whole entry q/In.class, which is listed too.
    HandMadeZip nested;
    nested.add("p/A.class", inner.locals);
    pointAt(&nested, 30 + 9);
    // A deflate stream that first quotes that entry in a stored block: the stream really runs on
    // past its local header, whatever the compressed size says.
    QByteArray stream(1, '\0');
    put(&stream, quint64(inner.locals.size()), 2);
    put(&stream, quint64(~inner.locals.size() & 0xFFFF), 2);
    stream += inner.locals + d;
    HandMadeZip quoting;
    quoting.add("p/A.class", stream, 8, crc32Of(inner.locals + a), quint32(stream.size()),
                quint32(inner.locals.size() + a.size()));
    pointAt(&quoting, 30 + 9 + 5);

    const QList<std::tuple<QString, HandMadeZip, QByteArray, int>> cases = {
        {"shared.jar", shared, a, 999},
        {"nested.jar", nested, inner.locals, 1},
        {"quoting.jar", quoting, inner.locals + a, 1}};
    for (const auto& c : cases) {
        const QString name = path(std::get<0>(c));
        writeFile(name, std::get<1>(c).bytes());
        JarFileReader reader(name);
        EXPECT_EQ(reader.classNames, QStringList({"Lp/A;"})) << name.toStdString();
        EXPECT_EQ(reader.readClass("Lp/A;"), std::get<2>(c));
        EXPECT_EQ(log.lines, QList<LogLine>({{Logger::L_WARN,
                                              QString("Problem reading archive %1 - %2 of its "
                                                      "entries are stored inside the bytes of an "
                                                      "entry before them; they were refused")
                                                  .arg(name)
                                                  .arg(std::get<3>(c))}}));
        log.lines.clear();
    }
}
