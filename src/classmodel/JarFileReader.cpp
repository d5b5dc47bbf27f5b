#include "JarFileReader.h"

#include "JavaClassLoader.h"
#include "Logger.h"
#include "TypeDescriptor.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Entries are read in chunks of this size, so memory grows with the bytes that actually
// arrive, never with what an entry claims.
const qint64 readChunk = 64 * 1024;
const qint64 maxClassFileSize = JavaClassLoader::maxClassFileSize;

// Whether the library's last failure was for want of memory. The ZIP decompression's set-up
// fails only for that, but the library reports it as a failure of its own.
bool outOfMemory(archive* a)
{
    if (!a)
        return false;
    if (archive_errno(a) == ENOMEM)
        return true;
    static const char zipSetUp[] = "Can't initialize ZIP decompression";
    const char* text = archive_error_string(a);
    return text && qstrncmp(text, zipSetUp, uint(sizeof(zipSetUp) - 1)) == 0;
}

// Skips the rest of the current entry; a skip that failed for want of memory throws, as a read
// would.
void skipData(archive* a)
{
    if (archive_read_data_skip(a) != ARCHIVE_OK && outOfMemory(a))
        throw std::bad_alloc();
}

// A new reader of the library; it has none when memory runs out.
archive* newReader()
{
    archive* a = archive_read_new();
    if (!a)
        throw std::bad_alloc();
    return a;
}

// Entry names are UTF-8 in a JAR, and mostly in a tar archive too. The library hands them out
// converted to the character set of the thread's locale, which under the C locale cannot hold
// them. While one of these lives, this thread's locale has a UTF-8 character type; nothing else
// changes, and nothing but the library runs meanwhile.
class Utf8Names
{
public:
    Utf8Names()
        : utf8(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr))),
          previous(utf8 ? uselocale(utf8) : locale_t(nullptr))
    {
    }
    ~Utf8Names()
    {
        if (utf8) {
            uselocale(previous);
            freelocale(utf8);
        }
    }
    Q_DISABLE_COPY(Utf8Names)

private:
    const locale_t utf8;
    const locale_t previous;
};

// The next header of a streamed archive: ARCHIVE_OK with the entry's name as UTF-8; ARCHIVE_WARN
// for an entry whose name the library could not read (it says why), which is passed over; any
// other status ends the walk.
int nextHeader(archive* a, archive_entry** entry, QString* name)
{
    const Utf8Names names;
    const int status = archive_read_next_header(a, entry);
    // An entry passed over, or a walk ended, for want of memory would lose classes unsaid.
    if (status != ARCHIVE_OK && outOfMemory(a))
        throw std::bad_alloc();
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
        return status;
    // A name the library cannot convert it may still hold as stored.
    const char* path = archive_entry_pathname_utf8(*entry);
    if (!path)
        path = archive_entry_pathname(*entry);
    if (!path && status == ARCHIVE_WARN)
        return ARCHIVE_WARN;
    *name = path ? QString::fromUtf8(path) : QString();
    return ARCHIVE_OK;
}

// Little-endian fields of a ZIP record; each caller has checked that the record is long enough.
quint16 le16(const uchar* p)
{
    return quint16(p[0] | p[1] << 8);
}

quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 le64(const uchar* p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

// Exactly `length` bytes of the file from `offset`, or nothing. No file position moves, so
// several threads may read one file.
QByteArray bytesAt(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(int(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return QByteArray();
        done += got;
    }
    return bytes;
}

// A name that is not UTF-8, with every byte beyond ASCII written as \xNN.
QString escaped(const QByteArray& bytes)
{
    QString text;
    for (const char c : bytes) {
        if (uchar(c) >= 0x20 && uchar(c) < 0x7F)
            text += QLatin1Char(c);
        else
            text += QString::asprintf("\\x%02X", uint(uchar(c)));
    }
    return text;
}

// Why a class entry that states `size` bytes is not read at all; empty when it may be read. An
// empty entry holds no class, and the limit keeps a stated size from sizing an allocation.
QString sizeRefusal(quint64 size)
{
    if (size == 0)
        return QStringLiteral("read 0 bytes");
    if (size > quint64(maxClassFileSize))
        return QString("its size of %1 bytes exceeds the limit of %2 bytes")
            .arg(size)
            .arg(maxClassFileSize);
    return QString();
}

// Why an entry of unknown size is not read further once it has given more than the limit.
QString beyondLimit()
{
    return QString("it exceeds the limit of %1 bytes").arg(maxClassFileSize);
}

// Where a multi-release archive keeps the classes for later Java releases. A Java 8 runtime
// loads no class from there, whatever the manifest says.
const QLatin1String versionsDirectory("META-INF/versions/");

// The largest central directory that is read: far beyond a million entries.
const qint64 maxCentralDirectorySize = 256 * 1024 * 1024;

// The library's decompression filters, each with the bytes that a stream of its kind starts
// with (empty when it has no fixed signature). Some filters are done by running an outside
// program found on PATH; those are never enabled, since an archive's bytes must not be able to
// start a program.
struct Filter
{
    const char* name;
    int (*enable)(archive*);
    QByteArray signature;
};

const Filter filters[] = {
    {"bzip2", archive_read_support_filter_bzip2, QByteArrayLiteral("BZh")},
    {"compress", archive_read_support_filter_compress, QByteArrayLiteral("\x1f\x9d")},
    {"grzip", archive_read_support_filter_grzip, QByteArrayLiteral("GRZipII\x00\x02\x04\x3a\x29")},
    {"gzip", archive_read_support_filter_gzip, QByteArrayLiteral("\x1f\x8b")},
    {"lrzip", archive_read_support_filter_lrzip, QByteArrayLiteral("LRZI")},
    {"lz4", archive_read_support_filter_lz4, QByteArrayLiteral("\x04\x22\x4d\x18")},
    {"lzip", archive_read_support_filter_lzip, QByteArrayLiteral("LZIP")},
    {"lzma", archive_read_support_filter_lzma, QByteArray()},
    {"lzop", archive_read_support_filter_lzop, QByteArrayLiteral("\x89LZO\x00\x0d\x0a\x1a\x0a")},
    {"rpm", archive_read_support_filter_rpm, QByteArrayLiteral("\xed\xab\xee\xdb")},
    {"uu", archive_read_support_filter_uu, QByteArray()},
    {"xz", archive_read_support_filter_xz,
     QByteArrayLiteral("\xfd"
                       "7zXZ\x00")},
    {"zstd", archive_read_support_filter_zstd, QByteArrayLiteral("\x28\xb5\x2f\xfd")},
};
const int filterCount = int(sizeof(filters) / sizeof(filters[0]));

// One bit per entry of `filters`: set when the library does that filter itself. The library
// says so when the filter is enabled: ARCHIVE_WARN means it would run an outside program.
quint32 findInLibraryFilters()
{
    quint32 found = 0;
    archive* probe = newReader();
    for (int i = 0; i < filterCount; ++i) {
        if (filters[i].enable(probe) == ARCHIVE_OK)
            found |= 1u << i;
    }
    archive_read_free(probe);
    return found;
}

// One entry of a ZIP archive as its central directory describes it, handed to the library as
// a local header made from the directory record, followed by the entry's data read from the
// file. The library thus inflates and checks exactly what the directory describes, whatever the
// local header in the file says.
struct DirectoryEntryStream
{
    int fd;
    QByteArray header;
    bool headerGiven = false;
    // Where the rest of the entry's data starts in the file, and how much is left.
    qint64 at;
    quint64 left;
    QByteArray block;

    static ssize_t read(archive* a, void* clientData, const void** buffer)
    {
        auto* stream = static_cast<DirectoryEntryStream*>(clientData);
        if (!stream->headerGiven) {
            stream->headerGiven = true;
            *buffer = stream->header.constData();
            return stream->header.size();
        }
        if (stream->left == 0)
            return 0;
        const size_t want = size_t(qMin<quint64>(stream->left, quint64(stream->block.size())));
        ssize_t got;
        do
            got = ::pread(stream->fd, stream->block.data(), want, stream->at);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            archive_set_error(a, 1, "could not read jar file");
            return -1;
        }
        stream->at += got;
        stream->left -= quint64(got);
        *buffer = stream->block.constData();
        return got;
    }
};

} // namespace

QString JarFileReader::libraryError(archive* a)
{
    if (outOfMemory(a))
        throw std::bad_alloc();
    const char* text = a ? archive_error_string(a) : nullptr;
    QString reason = text ? QString::fromUtf8(text) : QString();
    // Some of the library's messages end in a line break, which would leave a blank line.
    while (reason.endsWith(QLatin1Char('\n')) || reason.endsWith(QLatin1Char('\r')))
        reason.chop(1);
    return reason;
}

QString JarFileReader::openError(archive* a)
{
    // Every open failure of the library, and of the reader's own open callback, comes with an
    // error number or a message, except a failed allocation.
    const char* text = a ? archive_error_string(a) : nullptr;
    if (!a || (archive_errno(a) == 0 && (!text || !*text)))
        throw std::bad_alloc();
    return libraryError(a);
}

JarFileReader::readerdata_t::readerdata_t(const QString& path)
    : path(path), file(path), stream(&file)
{
}

JarFileReader::JarFileReader(const QString& path, qint64 maxKeptBytes)
    : rdRead(new readerdata_t(path)), rdList(new readerdata_t(path)), maxKeptBytes(maxKeptBytes),
      path(path), inLibraryFilters(0)
{
    // Only reads for classes: the listing still says where the file itself ends.
    rdRead->closesCutZip = true;
    try {
        inLibraryFilters = findInLibraryFilters();
        // The sessions open their file only while they run, so an idle reader holds no handle.
        populateClassNames();
    } catch (...) {
        // Memory ran out; no destructor runs for a reader that was never made.
        endSession(rdRead);
        delete rdRead;
        endSession(rdList);
        delete rdList;
        throw;
    }
}

JarFileReader::~JarFileReader()
{
    endSession(rdRead);
    delete rdRead;
    endSession(rdList);
    delete rdList;
}

void JarFileReader::populateClassNames()
{
    openFile(rdList);
    central = rdList->file.isOpen() && listCentralDirectory(rdList);
    endSession(rdList);
    if (central)
        listed = true;
    else
        listStream();
}

bool JarFileReader::readCentralDirectory(int fd, qint64 fileSize, QVector<Entry>* records,
                                         QString* refusal)
{
    // The end record (22 bytes) may be followed by a comment of up to 65535 bytes.
    const qint64 tailLength = qMin<qint64>(fileSize, 22 + 65535);
    const qint64 tailAt = fileSize - tailLength;
    const QByteArray tail = bytesAt(fd, tailAt, tailLength);
    const auto signatureAt = [fd](qint64 at, const char* signature) {
        return bytesAt(fd, at, 4) == QByteArray(signature, 4);
    };
    // The comment may hold the bytes of an end record, and bytes may follow the archive. The
    // Java runtime takes the last end record whose comment reaches exactly to the end of the
    // file, or else whose directory starts with a directory record and whose archive starts with
    // a local header where it says; so does the reader. Each step looks further back.
    const uchar* record = nullptr;
    qint64 recordAt = 0;
    for (int from = tail.size() - 22; from >= 0 && !record; --from) {
        from = tail.lastIndexOf(QByteArray("PK\x05\x06", 4), from);
        if (from < 0)
            break;
        const auto* candidate = reinterpret_cast<const uchar*>(tail.constData()) + from;
        const qint64 candidateAt = tailAt + from;
        const quint64 size = le32(candidate + 12);
        const quint64 offset = le32(candidate + 16);
        if (from + 22 + le16(candidate + 20) == tail.size() ||
            (size <= quint64(candidateAt) && offset <= quint64(candidateAt) - size &&
             signatureAt(candidateAt - qint64(size), "PK\x01\x02") &&
             signatureAt(candidateAt - qint64(size) - qint64(offset), "PK\x03\x04"))) {
            record = candidate;
            recordAt = candidateAt;
        }
    }
    if (!record)
        return false;
    const quint64 count = le16(record + 10);
    const quint64 directorySize = le32(record + 12);
    const quint64 directoryOffset = le32(record + 16);
    // Each record: a fixed part of 46 bytes, then its name, extra fields and comment. The
    // directory ends where `endAt` starts; bytes in front of the archive (a launcher script)
    // shift every offset that the archive states by the same amount.
    const auto readRecords = [&](quint64 stated, quint64 length, quint64 offset, qint64 endAt) {
        records->clear();
        refusal->clear();
        if (length > quint64(endAt) || length > quint64(maxCentralDirectorySize) ||
            offset > quint64(endAt) - length)
            return false;
        const qint64 base = endAt - qint64(length) - qint64(offset);
        const QByteArray directory = bytesAt(fd, endAt - qint64(length), qint64(length));
        if (directory.size() != int(length))
            return false;
        const auto* data = reinterpret_cast<const uchar*>(directory.constData());
        const int size = directory.size();
        int pos = 0;
        // The count is a hint only: older writers let it wrap past 65535 entries, and the Java
        // runtime reads records until the directory's size is used up.
        records->reserve(int(qMin<quint64>(stated, length / 46)));
        while (pos < size) {
            if (size - pos < 46 || le32(data + pos) != 0x02014b50)
                return false;
            const uchar* r = data + pos;
            const int nameLength = le16(r + 28);
            const int extraLength = le16(r + 30);
            const int recordLength = 46 + nameLength + extraLength + le16(r + 32);
            if (recordLength > size - pos)
                return false;
            pos += recordLength;
            Entry entry;
            entry.rawName = QByteArray(reinterpret_cast<const char*>(r + 46), nameLength);
            // The Java runtime reads every name as UTF-8, whatever the locale. Bytes that are
            // not UTF-8 decode to replacement characters, which encode to other bytes.
            entry.path = QString::fromUtf8(entry.rawName);
            const bool utf8 = entry.path.toUtf8() == entry.rawName;
            if (!utf8)
                entry.path.clear();
            entry.flags = le16(r + 8);
            entry.method = le16(r + 10);
            entry.crc = le32(r + 16);
            entry.compressedSize = le32(r + 20);
            entry.size = le32(r + 24);
            quint64 entryOffset = le32(r + 42);
            // The ZIP64 extra field (id 1) holds, in this order, each of the uncompressed size,
            // the compressed size and the offset whose 32-bit field is all ones.
            quint64* const wide[] = {&entry.size, &entry.compressedSize, &entryOffset};
            bool wideRead = false;
            bool overrun = false;
            const uchar* field = r + 46 + nameLength;
            const uchar* const fieldsEnd = field + extraLength;
            while (fieldsEnd - field >= 4) {
                const int fieldLength = le16(field + 2);
                if (fieldLength > fieldsEnd - field - 4) {
                    overrun = true;
                    break;
                }
                if (le16(field) == 1 && !wideRead) {
                    wideRead = true;
                    const uchar* value = field + 4;
                    for (quint64* target : wide) {
                        if (*target != 0xFFFFFFFF)
                            continue;
                        if (value + 8 > field + 4 + fieldLength)
                            break;
                        *target = le64(value);
                        value += 8;
                    }
                }
                field += 4 + fieldLength;
            }
            entry.offset = entryOffset > quint64(fileSize) ? fileSize : base + qint64(entryOffset);
            records->append(entry);
            // The Java runtime opens no archive in which one record is of a kind it cannot
            // read; the first such record in the directory is the reason given.
            if (refusal->isEmpty()) {
                const QString name = utf8 ? entry.path : escaped(entry.rawName);
                if (entry.flags & 1)
                    *refusal = QString("entry %1 is encrypted").arg(name);
                else if (entry.method != 0 && entry.method != 8)
                    *refusal = QString("entry %1 is compressed with method %2")
                                   .arg(name)
                                   .arg(entry.method);
                else if (overrun)
                    *refusal = QString("an extra field of entry %1 overruns its record").arg(name);
                else if (!utf8)
                    *refusal = QString("the name of entry %1 is not UTF-8").arg(name);
            }
        }
        return true;
    };
    // Some writers add a ZIP64 end record and its locator (20 bytes, right before the end
    // record) even where the end record's own fields suffice. The Java runtime follows the
    // locator whenever the ZIP64 record agrees with every field of the end record that is not
    // all ones, and the directory then ends where the ZIP64 record starts. Without ZIP64
    // records the end record's own values stand: an archive of 65535 entries needs none.
    const QByteArray locator = recordAt >= 20 ? bytesAt(fd, recordAt - 20, 20) : QByteArray();
    const quint64 end64At = locator.startsWith(QByteArray("PK\x06\x07", 4))
                                ? le64(reinterpret_cast<const uchar*>(locator.constData()) + 8)
                                : quint64(fileSize);
    const QByteArray end64 =
        end64At < quint64(fileSize) ? bytesAt(fd, qint64(end64At), 56) : QByteArray();
    if (!end64.startsWith(QByteArray("PK\x06\x06", 4)))
        return readRecords(count, directorySize, directoryOffset, recordAt);
    const auto* r = reinterpret_cast<const uchar*>(end64.constData());
    const quint64 count64 = le64(r + 32);
    const quint64 directorySize64 = le64(r + 40);
    const quint64 directoryOffset64 = le64(r + 48);
    if ((count == 0xFFFF || count == count64) &&
        (directorySize == 0xFFFFFFFF || directorySize == directorySize64) &&
        (directoryOffset == 0xFFFFFFFF || directoryOffset == directoryOffset64))
        return readRecords(count64, directorySize64, directoryOffset64, qint64(end64At));
    // A ZIP64 record that disagrees the runtime passes over, and then finds no directory
    // where the end record alone places it; the entries are still read as the ZIP64 record
    // describes them.
    if (readRecords(count, directorySize, directoryOffset, recordAt))
        return true;
    if (!readRecords(count64, directorySize64, directoryOffset64, qint64(end64At)))
        return false;
    if (refusal->isEmpty())
        *refusal = QStringLiteral("its ZIP64 end record disagrees with its end record");
    return true;
}

bool JarFileReader::listCentralDirectory(readerdata_t* rd)
{
    QVector<Entry> records;
    QString refusal;
    if (!readCentralDirectory(rd->file.handle(), rd->file.size(), &records, &refusal))
        return false;
    // What can be read is still read; the user learns that the runtime would load none of it.
    if (!refusal.isEmpty())
        say(nullptr, Logger::L_WARN,
            QString("Problem reading archive %1 - the Java runtime refuses it: %2")
                .arg(path, refusal));
    const int refused = refuseOverlaps(rd->file.handle(), rd->file.size(), &records);
    if (refused > 0)
        say(nullptr, Logger::L_WARN,
            QString("Problem reading archive %1 - %2 of its entries are stored inside the bytes "
                    "of an entry before them; they were refused")
                .arg(path)
                .arg(refused));
    // The Java runtime finds a name through the directory's last record of it: a name stored
    // more than once is read as that record describes it, and said to be stored so.
    struct Copies
    {
        int count = 0;
        bool reported = false;
        Entry last;
    };
    QHash<QByteArray, Copies> copiesByName;
    copiesByName.reserve(records.size());
    for (const Entry& record : qAsConst(records)) {
        Copies& copies = copiesByName[record.rawName];
        ++copies.count;
        copies.last = record;
    }
    // In the order of the entries in the file, as a walk through the archive meets them.
    std::stable_sort(records.begin(), records.end(),
                     [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
    int versioned = 0;
    QVector<Entry> misplaced;
    for (Entry& record : records) {
        if (record.path.isEmpty() && !record.rawName.isEmpty()) {
            say(nullptr, Logger::L_WARN,
                QString("Problem reading archive %1 - the name of entry %2 is not UTF-8")
                    .arg(path, escaped(record.rawName)));
            continue;
        }
        if (!record.path.endsWith(QLatin1String(".class")))
            continue;
        if (record.path.startsWith(versionsDirectory)) {
            ++versioned;
            continue;
        }
        const QString descriptor = TypeDescriptor::fromClassFileName(record.path).descriptor;
        if (!JavaClassLoader::namesItsClass(record.path, descriptor)) {
            misplaced.append(record);
            continue;
        }
        classNames.append(descriptor);
        Copies& copies = copiesByName[record.rawName];
        if (copies.count > 1 && !copies.reported) {
            copies.reported = true;
            say(nullptr, Logger::L_WARN,
                QString("Problem reading archive %1 - %2 is stored more than once; the copy that "
                        "the central directory lists last is read")
                    .arg(path, record.path));
        }
        if (!firstEntries.contains(descriptor)) {
            Entry read = copies.last;
            read.path = record.path;
            firstEntries.insert(descriptor, read);
        }
    }
    reportPassedOver(versioned);
    for (const Entry& record : qAsConst(misplaced)) {
        LogLines unread;
        reportMisplaced(record.path,
                        JavaClassLoader::classInside(readFromDirectory(record, &unread)));
    }
    return true;
}

void JarFileReader::reportPassedOver(int versioned) const
{
    if (versioned == 1)
        say(nullptr, Logger::L_WARN,
            QString("Problem reading archive %1 - 1 class entry for later Java releases (under "
                    "META-INF/versions/) was passed over")
                .arg(path));
    else if (versioned > 1)
        say(nullptr, Logger::L_WARN,
            QString("Problem reading archive %1 - %2 class entries for later Java releases (under "
                    "META-INF/versions/) were passed over")
                .arg(path, QString::number(versioned)));
}

void JarFileReader::reportMisplaced(const QString& entryPath, const QString& inside) const
{
    say(nullptr, Logger::L_WARN,
        JavaClassLoader::misplacedClassLine(path, true, entryPath, inside));
}

int JarFileReader::refuseOverlaps(int fd, qint64 fileSize, QVector<Entry>* records) const
{
    // The records in file order; of several at one local header, directory order.
    QVector<int> order(records->size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [records](int a, int b) {
        return records->at(a).offset < records->at(b).offset;
    });
    QVector<bool> refused(records->size(), false);
    int refusedCount = 0;
    // Where the bytes of the last entry kept end: an entry whose local header starts before
    // that is stored inside them.
    qint64 coveredUntil = 0;
    for (int k = 0; k < order.size();) {
        const qint64 start = records->at(order[k]).offset;
        int groupEnd = k;
        while (groupEnd < order.size() && records->at(order[groupEnd]).offset == start)
            ++groupEnd;
        const QByteArray local = start < coveredUntil ? QByteArray() : bytesAt(fd, start, 30);
        const auto* l = reinterpret_cast<const uchar*>(local.constData());
        if (start >= coveredUntil && (local.isEmpty() || le32(l) != 0x04034b50)) {
            // No entry is stored there; each such record fails on its own, at no cost.
            k = groupEnd;
            continue;
        }
        // Of the records sharing a local header, the one that it names owns it, or else the
        // first; the others are refused, as is every record inside the bytes kept so far.
        int owner = -1;
        if (start >= coveredUntil && groupEnd - k == 1) {
            owner = order[k];
        } else if (start >= coveredUntil) {
            const QByteArray localName = bytesAt(fd, start + 30, le16(l + 26));
            for (int i = k; i < groupEnd && owner < 0; ++i) {
                if (records->at(order[i]).rawName == localName)
                    owner = order[i];
            }
            if (owner < 0)
                owner = order[k];
        }
        for (int i = k; i < groupEnd; ++i) {
            if (order[i] != owner) {
                refused[order[i]] = true;
                ++refusedCount;
            }
        }
        const qint64 next =
            groupEnd < order.size() ? records->at(order[groupEnd]).offset : fileSize;
        k = groupEnd;
        if (owner < 0)
            continue;
        // What the runtime reads of the owner's data: its compressed size at most, and of
        // stored bytes (or of an entry of size 0) no more than its stated size.
        const Entry& entry = records->at(owner);
        const qint64 dataStart = start + 30 + le16(l + 26) + le16(l + 28);
        quint64 claim = entry.compressedSize;
        if (entry.size != 0xFFFFFFFF && (entry.method == 0 || entry.size == 0))
            claim = qMin(claim, entry.size);
        qint64 end = qint64(qMin<quint64>(claim, quint64(fileSize))) + dataStart;
        if (end > next && entry.method == 8 && claim > 0) {
            // A deflate stream may end well before its compressed size: a read that stops at the
            // next entry shows whether the runtime's read of it does.
            Entry probe = entry;
            probe.compressedSize = quint64(qMax<qint64>(0, next - dataStart));
            LogLines ignored;
            if (!readFromDirectory(probe, &ignored).isEmpty())
                end = next;
        }
        coveredUntil = qMax(end, dataStart);
    }
    if (refusedCount > 0) {
        QVector<Entry> kept;
        kept.reserve(records->size() - refusedCount);
        for (int i = 0; i < records->size(); ++i) {
            if (!refused[i])
                kept.append(records->at(i));
        }
        records->swap(kept);
    }
    return refusedCount;
}

void JarFileReader::listStream()
{
    listed = beginSession(rdList, nullptr);
    if (listed) {
        archive_entry* entry = nullptr;
        QString entryName;
        int versioned = 0;
        // Each passed-over entry with the name of the class it holds.
        QList<QPair<QString, QString>> misplaced;
        int status;
        while ((status = nextHeader(rdList->arch, &entry, &entryName)) == ARCHIVE_OK ||
               status == ARCHIVE_WARN) {
            if (status == ARCHIVE_WARN) {
                // The entry is lost, but not the rest of the archive.
                say(nullptr, Logger::L_WARN,
                    QString("Problem reading archive %1 - %2")
                        .arg(path, libraryError(rdList->arch)));
            } else if (entryName.startsWith(versionsDirectory) &&
                       entryName.endsWith(QLatin1String(".class"))) {
                ++versioned;
            } else if (entryName.endsWith(QLatin1String(".class"))) {
                const TypeDescriptor type = TypeDescriptor::fromClassFileName(entryName);
                if (JavaClassLoader::namesItsClass(entryName, type.descriptor)) {
                    classNames.append(type.descriptor);
                    if (!firstEntries.contains(type.descriptor))
                        firstEntries[type.descriptor].path = entryName;
                } else {
                    QByteArray bytes;
                    readEntry(rdList->arch, entry, type, path, &bytes, nullptr);
                    misplaced.append(qMakePair(entryName, JavaClassLoader::classInside(bytes)));
                }
            }
            skipData(rdList->arch);
        }
        // The Java runtime loads nothing from a ZIP archive without its directory; the walk
        // still reads what the local headers give, and the user learns the difference.
        if ((archive_format(rdList->arch) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
            say(nullptr, Logger::L_WARN,
                QString("Problem reading archive %1 - its central directory is missing or "
                        "unreadable; its entries were read one by one")
                    .arg(path));
        // What was listed before a damaged or cut part stays; the user learns that it is not all.
        if (status != ARCHIVE_EOF)
            reportCutShort(rdList, nullptr);
        reportPassedOver(versioned);
        for (const auto& entryAndClass : qAsConst(misplaced))
            reportMisplaced(entryAndClass.first, entryAndClass.second);
    }
    endSession(rdList);
}

void JarFileReader::say(LogLines* lines, Logger::Level level, const QString& text)
{
    if (lines)
        lines->append(qMakePair(level, text));
    else
        emit Logger::logger->log(level, text);
}

QByteArray JarFileReader::readClass(const QString& name)
{
    LogLines lines;
    const QByteArray bytes = readClass(name, &lines);
    for (const auto& line : qAsConst(lines))
        say(nullptr, line.first, line.second);
    return bytes;
}

QByteArray JarFileReader::readClass(const QString& name, LogLines* lines)
{
    // The listing saw every entry: a class it did not meet is not there, and looking for it
    // again would cost a walk through every entry. An archive that could not be opened is
    // tried (and its failure logged) anew on every request.
    const auto first = firstEntries.constFind(name);
    if (listed && first == firstEntries.constEnd())
        return QByteArray();
    if (central)
        return readFromDirectory(first.value(), lines);
    return readFromStream(name, lines);
}

bool JarFileReader::readsConcurrently() const
{
    return central;
}

QByteArray JarFileReader::readFromDirectory(const Entry& entry, LogLines* lines) const
{
    QByteArray result;
    readerdata_t session(path);
    openFile(&session);
    if (!session.file.isOpen()) {
        say(lines, Logger::L_ERROR,
            QString("beginSession() archive_read_open failed %1")
                .arg(QString::fromUtf8(session.openFailure)));
        return result;
    }
    const int fd = session.file.handle();

    // The local header only says where the data starts; what the data is, the directory says.
    // It is read with the name that it should hold.
    const QByteArray local = bytesAt(fd, entry.offset, 30 + entry.rawName.size());
    const auto* l = reinterpret_cast<const uchar*>(local.constData());
    if (local.isEmpty() || le32(l) != 0x04034b50) {
        say(lines, Logger::L_WARN,
            QString("Problem reading archive %1 - the local header of %2 is missing")
                .arg(path, entry.path));
        return result;
    }
    const int localNameLength = le16(l + 26);
    // A field that the local header leaves to a data descriptor, or to a ZIP64 extra field, is
    // zero or all ones; only fields that it does state are compared.
    const auto differs = [](quint32 local, quint64 central) {
        return local != 0 && local != 0xFFFFFFFF && local != central;
    };
    if (local.mid(30) != entry.rawName || localNameLength != entry.rawName.size() ||
        le16(l + 8) != entry.method ||
        (!(le16(l + 6) & 8) &&
         (differs(le32(l + 14), entry.crc) || differs(le32(l + 18), entry.compressedSize) ||
          differs(le32(l + 22), entry.size)))) {
        say(lines, Logger::L_WARN,
            QString("Problem reading archive %1 - the local header of %2 disagrees with the "
                    "central directory")
                .arg(path, entry.path));
    }

    // The local header that the library reads: the directory's description of the entry, its
    // sizes and checksum in front (no data descriptor), under a name of no interest.
    DirectoryEntryStream stream;
    stream.fd = fd;
    stream.at = entry.offset + 30 + localNameLength + le16(l + 28);
    stream.left = entry.compressedSize;
    stream.block =
        QByteArray(int(qBound<quint64>(1, entry.compressedSize, readChunk)), Qt::Uninitialized);
    const bool wide = entry.compressedSize >= 0xFFFFFFFF || entry.size >= 0xFFFFFFFF;
    QByteArray& header = stream.header;
    QDataStream out(&header, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(0x04034b50) << quint16(wide ? 45 : 20) << quint16(entry.flags & ~8)
        << entry.method << quint32(0) << entry.crc
        << quint32(wide ? 0xFFFFFFFF : entry.compressedSize)
        << quint32(wide ? 0xFFFFFFFF : entry.size) << quint16(1) << quint16(wide ? 20 : 0);
    out.writeRawData("e", 1);
    if (wide)
        out << quint16(1) << quint16(16) << entry.size << entry.compressedSize;

    archive* arch = newReader();
    // Freed however the read ends, memory running out included.
    const std::unique_ptr<archive, int (*)(archive*)> owner(arch, archive_read_free);
    archive_entry* libraryEntry = nullptr;
    const TypeDescriptor type = TypeDescriptor::fromClassFileName(entry.path);
    const bool opened = archive_read_support_format_zip_streamable(arch) == ARCHIVE_OK &&
                        archive_read_open(arch, &stream, nullptr, &DirectoryEntryStream::read,
                                          nullptr) == ARCHIVE_OK;
    if (!opened || archive_read_next_header(arch, &libraryEntry) != ARCHIVE_OK) {
        const QString reason = opened ? libraryError(arch) : openError(arch);
        say(lines, Logger::L_WARN,
            QString("Problem reading %1 in archive %2 - %3")
                .arg(type.toString(), path,
                     reason.isEmpty() ? QStringLiteral("read failed") : reason));
    } else {
        result = readAsTheRuntime(arch, entry, lines);
    }
    return result;
}

QByteArray JarFileReader::readAsTheRuntime(archive* arch, const Entry& entry, LogLines* lines) const
{
    const TypeDescriptor type = TypeDescriptor::fromClassFileName(entry.path);
    const auto problem = [&](const QString& text) {
        say(lines, Logger::L_WARN,
            QString("Problem reading %1 in archive %2 - %3").arg(type.toString(), path, text));
    };
    // The runtime reads as many bytes as the directory states, and takes a size of all ones in
    // 32 bits as no size at all: it then reads the entry to its end.
    const bool sizeKnown = entry.size != 0xFFFFFFFF;
    const QString refusal = sizeKnown ? sizeRefusal(entry.size) : QString();
    if (!refusal.isEmpty()) {
        problem(refusal);
        return QByteArray();
    }
    // An entry of unknown size may hold up to the limit; one byte more proves it larger.
    const qint64 wanted = sizeKnown ? qint64(entry.size) : maxClassFileSize + 1;
    QByteArray data;
    // Bytes past the stated size, and the library's complaint about the entry, if any: what the
    // runtime never looks at, but the user learns.
    qint64 beyond = 0;
    QString complaint;
    bool failed = false;
    for (;;) {
        const void* block = nullptr;
        size_t length = 0;
        la_int64_t offset = 0;
        // Blocks, not copies: the library hands out the entry's last block together with what
        // it finds wrong at the entry's end (a checksum, a size), and a copy would lose it.
        const int status = archive_read_data_block(arch, &block, &length, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status >= ARCHIVE_WARN && block && length > 0) {
            const qint64 taken = qMin<qint64>(qint64(length), wanted - data.size());
            data.append(static_cast<const char*>(block), int(taken));
            beyond += qint64(length) - taken;
        }
        if (status != ARCHIVE_OK) {
            complaint = libraryError(arch);
            failed = status < ARCHIVE_WARN;
            break;
        }
        if (!sizeKnown && data.size() > maxClassFileSize) {
            problem(beyondLimit());
            return QByteArray();
        }
        // Past the stated size the data is read only to learn whether it disagrees.
        if (beyond > readChunk)
            break;
    }
    // Fewer bytes than stated, or an entry of unknown size that cannot be read to its end: the
    // runtime fails its read too.
    if ((sizeKnown && data.size() < wanted) || (!sizeKnown && failed) || data.isEmpty()) {
        if (complaint.isEmpty())
            complaint = data.isEmpty()
                            ? QStringLiteral("read 0 bytes")
                            : QString("read %1 of %2 bytes").arg(data.size()).arg(wanted);
        problem(complaint);
        return QByteArray();
    }
    if (complaint.isEmpty() && beyond > 0)
        complaint = QString("it holds more than its stated %1 bytes").arg(entry.size);
    if (!complaint.isEmpty())
        problem(complaint + QStringLiteral("; read as the Java runtime reads it"));
    return data;
}

QByteArray JarFileReader::readFromStream(const QString& name, LogLines* lines)
{
    const auto keptEntry = kept.find(name);
    if (keptEntry != kept.end()) {
        // Handed out once: the caller caches what it defines, and a repeated request (for a
        // class that was rejected) is rare enough to be served by a walk.
        const QByteArray bytes = keptEntry.value();
        kept.erase(keptEntry);
        keptBytes -= bytes.size();
        handedOut.insert(name);
        return bytes;
    }
    handedOut.insert(name);
    return walkTo(name, true, lines);
}

QByteArray JarFileReader::walkTo(const QString& name, bool keep, LogLines* lines)
{
    QByteArray result;
    if (!beginSession(rdRead, lines)) {
        // The failure is this request's; the next request tries again, and logs again.
        endSession(rdRead);
        return result;
    }
    bool answered = false;
    QSet<QString> seen;
    archive_entry* entry = nullptr;
    QString entryName;
    int status;
    while ((status = nextHeader(rdRead->arch, &entry, &entryName)) == ARCHIVE_OK ||
           status == ARCHIVE_WARN) {
        if (status == ARCHIVE_WARN || !entryName.endsWith(QLatin1String(".class"))) {
            skipData(rdRead->arch);
            continue;
        }
        // Class entries not read are passed over by the next header read.
        const TypeDescriptor type = TypeDescriptor::fromClassFileName(entryName);
        if (entryName.startsWith(versionsDirectory) ||
            !JavaClassLoader::namesItsClass(entryName, type.descriptor))
            continue;
        // Only the first entry of a name is ever what a read returns.
        if (seen.contains(type.descriptor))
            continue;
        seen.insert(type.descriptor);
        if (type.descriptor == name) {
            answered = true;
            if (readEntry(rdRead->arch, entry, type, path, &result, lines, rdRead) ==
                    EntryRead::Broken ||
                !keep || keptBytes >= maxKeptBytes)
                break;
        } else if (keep && keptBytes < maxKeptBytes && !kept.contains(type.descriptor) &&
                   !handedOut.contains(type.descriptor)) {
            // Entries that would log something when read (empty, too large, unreadable) are
            // not kept: their requests walk and log as they would have anyway.
            QByteArray bytes;
            const EntryRead outcome = readEntry(rdRead->arch, entry, type, path, &bytes, nullptr);
            if (outcome == EntryRead::Done) {
                keptBytes += bytes.size();
                kept.insert(type.descriptor, bytes);
            } else if (outcome == EntryRead::Broken) {
                // The session may be unusable; an answer still missing comes from a walk that
                // reads nothing but what it is asked for.
                endSession(rdRead);
                return answered ? result : walkTo(name, false, lines);
            }
        } else if (answered) {
            break;
        }
    }
    if (!answered && status != ARCHIVE_OK && status != ARCHIVE_EOF)
        reportCutShort(rdRead, lines);
    endSession(rdRead);
    return result;
}

JarFileReader::EntryRead JarFileReader::readEntry(archive* arch, archive_entry* entry,
                                                  const TypeDescriptor& type,
                                                  const QString& archivePath, QByteArray* out,
                                                  LogLines* lines, const readerdata_t* stream)
{
    out->clear();
    const auto problem = [&](const QString& text) {
        if (lines)
            lines->append(qMakePair(Logger::L_WARN, QString("Problem reading %1 in archive %2 - %3")
                                                        .arg(type.toString(), archivePath, text)));
    };
    // The library's own reason, such as a failed CRC check. When the read used up the file, the
    // archive was cut inside the entry, and the line names the archive, as a listing cut short
    // does.
    const auto readFailed = [&] {
        QString reason = libraryError(arch);
        if (reason.isEmpty())
            reason = QStringLiteral("read failed");
        if (stream && stream->file.atEnd()) {
            if (lines)
                lines->append(qMakePair(
                    Logger::L_WARN,
                    QString("Problem reading archive %1 - %2").arg(stream->path, reason)));
        } else {
            problem(reason);
        }
        return EntryRead::Broken;
    };
    // Without a known size (a streamed entry with a data descriptor) the entry is read to its
    // end; a size the library does know is a claim that the data must meet.
    const bool sizeKnown = archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0;
    const qint64 size = sizeKnown ? archive_entry_size(entry) : -1;

    const QString refusal = sizeKnown ? sizeRefusal(quint64(size)) : QString();
    if (!refusal.isEmpty()) {
        problem(refusal);
        return EntryRead::Refused;
    }

    QByteArray data;
    qint64 total = 0;
    for (;;) {
        // An entry of unknown size may hold up to the limit; one byte more proves it larger.
        const qint64 want = qMin(readChunk, (size >= 0 ? size : maxClassFileSize + 1) - total);
        if (want == 0)
            break;
        data.resize(static_cast<int>(total + want));
        const la_ssize_t got =
            archive_read_data(arch, data.data() + total, static_cast<size_t>(want));
        if (got < 0)
            return readFailed();
        if (got == 0)
            break;
        total += got;
        if (total > maxClassFileSize) {
            problem(beyondLimit());
            return EntryRead::Refused;
        }
    }

    if (total == 0) {
        problem(QStringLiteral("read 0 bytes"));
        return EntryRead::Refused;
    }
    if (size >= 0 && total < size) {
        problem(QString("read %1 of %2 bytes").arg(total).arg(size));
        return EntryRead::Broken;
    }
    if (size >= 0) {
        // The library checks an entry's CRC only when a read reaches the entry's end, so the
        // entry is read on past its claimed size until the library says it is over.
        char rest[256];
        qint64 extra = 0;
        for (;;) {
            const la_ssize_t got = archive_read_data(arch, rest, sizeof(rest));
            if (got < 0)
                return readFailed();
            if (got == 0)
                break;
            // An entry that holds more than it claims is as untrustworthy as one that holds
            // less; stop counting once that is clear.
            extra += got;
            if (extra > readChunk)
                break;
        }
        if (extra > 0) {
            problem(QString("read %1 of %2 bytes").arg(total + extra).arg(size));
            return EntryRead::Broken;
        }
    }
    data.resize(static_cast<int>(total));
    *out = data;
    return EntryRead::Done;
}

bool JarFileReader::beginSession(readerdata_t* rd, LogLines* lines)
{
    endSession(rd);
    openFile(rd);
    rd->stream.resetStatus();
    rd->cutZipClosed = false;
    if (needsOutsideProgram(rd, lines))
        return false;
    rd->arch = newReader();

    const auto check = [rd, lines](int status, const QString& what, const QString& prefix) {
        if (status != ARCHIVE_OK)
            say(lines, Logger::L_ERROR,
                QString("beginSession() %1 failed %2").arg(what, prefix + libraryError(rd->arch)));
        return status == ARCHIVE_OK;
    };
    for (int i = 0; i < filterCount; ++i) {
        if (inLibraryFilters & (1u << i))
            check(filters[i].enable(rd->arch),
                  QLatin1String("archive_read_support_filter_") + QLatin1String(filters[i].name),
                  QString());
    }
    check(archive_read_support_format_all(rd->arch), "archive_read_support_format_all", QString());
    check(archive_read_set_seek_callback(rd->arch, &JarFileReader::seek),
          "archive_read_set_seek_callback", QString());
    check(archive_read_set_skip_callback(rd->arch, &JarFileReader::skip),
          "archive_read_set_skip_callback", QString());
    // A file that could not be opened is named by its reason already; any other failure (a
    // file that is no archive) is named here.
    const int opened = archive_read_open(rd->arch, rd, &JarFileReader::open, &JarFileReader::read,
                                         &JarFileReader::close);
    // Memory running out gives no reason to log, and throws.
    if (opened != ARCHIVE_OK)
        openError(rd->arch);
    return check(opened, "archive_read_open",
                 rd->file.isOpen() ? rd->path + QLatin1String(": ") : QString());
}

void JarFileReader::reportCutShort(readerdata_t* rd, LogLines* lines) const
{
    const QString reason = libraryError(rd->arch);
    say(lines, Logger::L_WARN,
        QString("Problem reading archive %1 - %2")
            .arg(rd->path, reason.isEmpty() ? QStringLiteral("it ended early") : reason));
}

bool JarFileReader::needsOutsideProgram(readerdata_t* rd, LogLines* lines) const
{
    if (!rd->file.isOpen())
        return false;
    // Read without moving the file, which the library is about to read from its start.
    char head[16];
    const ssize_t count = ::pread(rd->file.handle(), head, sizeof(head), 0);
    if (count <= 0)
        return false;
    const QByteArray start(head, int(count));
    for (int i = 0; i < filterCount; ++i) {
        const Filter& filter = filters[i];
        if (!(inLibraryFilters & (1u << i)) && !filter.signature.isEmpty() &&
            start.startsWith(filter.signature)) {
            say(lines, Logger::L_WARN,
                QString("Not reading %1: its %2 compression needs an outside program")
                    .arg(rd->path, QLatin1String(filter.name)));
            rd->file.close();
            return true;
        }
    }
    return false;
}

void JarFileReader::openFile(readerdata_t* rd)
{
    rd->openFailure.clear();
    const QString& name = rd->path;
    // A FIFO named like an archive would block an open for reading until some writer comes, and
    // a device could deliver data for ever: the open does not wait, and only a regular file is
    // read.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is read before anything else can change it.
        const QString reason = qt_error_string(errno);
        rd->openFailure = (name + QLatin1String(": ") + reason).toUtf8();
        return;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        rd->openFailure = (name + QLatin1String(": not a regular file")).toUtf8();
        return;
    }
    // The file takes the descriptor over and closes it with the session.
    if (!rd->file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                       QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        rd->openFailure = (name + QLatin1String(": ") + rd->file.errorString()).toUtf8();
    }
}

void JarFileReader::endSession(readerdata_t* rd)
{
    if (rd->arch) {
        archive_read_free(rd->arch);
        rd->arch = nullptr;
    }
    rd->file.close();
}

int JarFileReader::open(archive* a, void* clientData)
{
    const auto* rd = static_cast<readerdata_t*>(clientData);
    if (rd->file.isOpen())
        return ARCHIVE_OK;
    // The library's error text is what the failed open is logged with, so it names the file.
    archive_set_error(a, EIO, "%s", rd->openFailure.constData());
    return ARCHIVE_FATAL;
}

ssize_t JarFileReader::read(archive* a, void* clientData, const void** block)
{
    auto* rd = static_cast<readerdata_t*>(clientData);
    if (rd->stream.atEnd()) {
        // The library checks an entry that ends in a data descriptor only once it can look 24
        // bytes ahead, as far as a ZIP64 descriptor reaches; the jar tool's descriptors are 16
        // bytes long. A JAR cut right before its directory would lose its last entry, whole as
        // it is, so a read for a class finds an empty archive's end record after it instead.
        static const char emptyEnd[22] = {'P', 'K', 5, 6};
        char last[4];
        if (!rd->closesCutZip || rd->cutZipClosed || rd->file.size() < 16 ||
            ::pread(rd->file.handle(), last, sizeof(last), rd->file.size() - 16) != 4 ||
            memcmp(last, "PK\x07\x08", 4) != 0)
            return 0;
        rd->cutZipClosed = true;
        *block = emptyEnd;
        return sizeof(emptyEnd);
    }
    *block = rd->buffer;
    const int count = rd->stream.readRawData(rd->buffer, sizeof(rd->buffer));
    if (count < 0) {
        archive_set_error(a, 1, "could not read jar file");
        return -1;
    }
    return count;
}

int64_t JarFileReader::seek(archive*, void* clientData, int64_t offset, int whence)
{
    auto* rd = static_cast<readerdata_t*>(clientData);
    int64_t base;
    switch (whence) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = rd->file.pos();
        break;
    case SEEK_END:
        base = rd->file.size();
        break;
    default:
        return ARCHIVE_FATAL;
    }
    // The offset comes from the archive's own tables; check the sum before forming it.
    if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
        return ARCHIVE_FATAL;
    const int64_t position = base + offset;
    // Whatever a read at the file's end finds there, it finds again after a seek.
    rd->cutZipClosed = false;
    return rd->file.seek(position) ? position : ARCHIVE_FATAL;
}

int64_t JarFileReader::skip(archive*, void* clientData, int64_t request)
{
    auto* rd = static_cast<readerdata_t*>(clientData);
    // Report only what was really skipped: the library reads through whatever a skip leaves
    // out, and so notices a truncated archive instead of believing a skip past its end.
    const int64_t position = rd->file.pos();
    const int64_t left = qMax<int64_t>(0, rd->file.size() - position);
    const int64_t amount = qBound<int64_t>(0, request, left);
    if (amount == 0 || !rd->file.seek(position + amount))
        return 0;
    return amount;
}

int JarFileReader::close(archive*, void*)
{
    // The file belongs to the session and is closed by endSession.
    return ARCHIVE_OK;
}
