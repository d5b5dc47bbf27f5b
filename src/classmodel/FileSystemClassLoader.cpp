#include "FileSystemClassLoader.h"

#include "JarFileClassLoader.h"
#include "Logger.h"
#include "TypeDescriptor.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <qplatformdefs.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

namespace {

const QDir::Filters walkFilter = QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot;

// Reads up to `size` bytes into `data`, as many calls as it takes; the bytes read, or -1 when
// the first call fails.
qint64 readFully(int fd, char* data, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const ssize_t got = QT_READ(fd, data + total, size_t(size - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return total > 0 ? total : -1;
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// The entries of the directory at `path` that the walk takes, in name order ignoring case, as a
// QDir sorts by default: by the names turned to lower case, compared code unit by code unit.
// Names that differ only in case follow each other in code-unit order. The information on each
// entry comes with the listing, so a plain file costs no query of its own. With `thorough` set,
// a directory that cannot be listed is said at WARN, its classes would otherwise be lost unsaid,
// and the entries that are no directories or regular files (FIFOs, devices, links that lead
// nowhere) are listed too. A directory that cannot be opened for want of memory throws
// std::bad_alloc: taken for an empty one, it would drop its classes without a word.
QFileInfoList listInOrder(const QString& path, bool thorough)
{
    struct Entry
    {
        QString key;
        QFileInfo info;
    };
    std::vector<Entry> entries;
    errno = 0;
    QDirIterator it(path, thorough ? walkFilter | QDir::System : walkFilter);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({info.fileName().toLower(), info});
    }
    if (entries.empty()) {
        // The iterator ends at once for an empty directory and for one it cannot open, whatever
        // the reason; its failed open leaves the reason behind.
        if (errno == ENOMEM)
            throw std::bad_alloc();
        if (thorough) {
            QT_DIR* const listing = QT_OPENDIR(QFile::encodeName(path).constData());
            if (listing) {
                QT_CLOSEDIR(listing);
            } else if (errno == ENOMEM) {
                throw std::bad_alloc();
            } else {
                const QString reason = qt_error_string(errno);
                emit Logger::logger->log(
                    Logger::L_WARN,
                    QString("Could not read directory %1 because it cannot be listed: %2")
                        .arg(path, reason));
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int byKey = a.key.compare(b.key);
        return byKey != 0 ? byKey < 0 : a.info.fileName() < b.info.fileName();
    });
    QFileInfoList list;
    list.reserve(int(entries.size()));
    for (const Entry& entry : entries)
        list.append(entry.info);
    return list;
}

} // namespace

FileSystemClassLoader::FileSystemClassLoader(const QDir& directory) : directory(directory)
{
    createJarFileReaders();
}

FileSystemClassLoader::~FileSystemClassLoader() = default;

QString FileSystemClassLoader::sourcePath() const
{
    return directory.path();
}

void FileSystemClassLoader::loadAllClasses()
{
    // Class files that the walk passes over, said once the classes are defined.
    QStringList misplaced;
    const auto isMisplaced = [&misplaced](const QString& relativePath, const QFileInfo& file) {
        if (file.suffix() != QLatin1String("class") ||
            (file.completeSuffix() == QLatin1String("class") &&
             namesItsClass(relativePath,
                           TypeDescriptor::fromClassFileName(relativePath).descriptor)))
            return false;
        misplaced.append(relativePath);
        return true;
    };
    if (!parsesInParallel(classFileCount)) {
        walk([this, &isMisplaced](const QString& relativePath, const QFileInfo& file) {
            if (!isMisplaced(relativePath, file))
                loadAllClasses(relativePath, file);
        });
        reportMisplaced(misplaced);
        return;
    }
    // The threads read and parse the files that the walk has named while it goes on; the
    // classes are defined in walk order once it is done.
    const QString path = directory.path();
    OrderedLoad load(
        this, [path](const QString& name) { return readClassFile(path, name); }, true);
    // The names met and not handed over yet, in walk order.
    QStringList names;
    walk([&load, &names, &isMisplaced](const QString& relativePath, const QFileInfo& file) {
        if (file.completeSuffix() != QLatin1String("class") || isMisplaced(relativePath, file))
            return;
        names.append(TypeDescriptor::fromClassFileName(relativePath).descriptor);
        // Small pieces, so that the threads start early; not so small that handing them over
        // costs more than it saves.
        if (names.size() >= 64) {
            load.add(names);
            names.clear();
        }
    });
    load.add(names);
    load.finish();
    reportMisplaced(misplaced);
}

void FileSystemClassLoader::reportMisplaced(const QStringList& relativePaths) const
{
    // Such files are rare; parsing one is the only way to name what it holds.
    for (const QString& relativePath : relativePaths) {
        QFile file(directory.path() + QLatin1Char('/') + relativePath);
        QString inside;
        if (file.size() <= maxClassFileSize && file.open(QIODevice::ReadOnly))
            inside = classInside(file.readAll());
        emit Logger::logger->log(Logger::L_WARN,
                                 misplacedClassLine(directory.path(), false, relativePath, inside));
    }
}

void FileSystemClassLoader::createJarFileReaders()
{
    // Only this walk, which every loader makes once, says which directories cannot be listed
    // and which class files and archives are no regular files.
    walk([this](const QString& relativePath,
                const QFileInfo& file) { createJarFileReaders(relativePath, file); },
         true);
}

void FileSystemClassLoader::walk(const FileAction& atFile, bool thorough) const
{
    // An explicit stack instead of recursion: the depth of a tree is not ours to choose.
    struct Level
    {
        QString relativePath; // empty for the top level
        // The directory's canonical path; empty when it could not be had.
        QString canonicalPath;
        QFileInfoList entries;
        int next;
    };

    QSet<QString> visited;
    const QString top = QFileInfo(directory.path()).canonicalFilePath();
    if (!top.isEmpty())
        visited.insert(top);

    std::vector<Level> stack;
    stack.push_back({QString(), top, listInOrder(directory.path(), thorough), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const QFileInfo info = level.entries.at(level.next++);
        const QString name = info.fileName();
        const QString relativePath =
            stack.size() == 1 ? name : level.relativePath + QLatin1Char('/') + name;
        if (info.isDir()) {
            // A directory that is no link lies, by that name, in the canonical path of the one
            // listing it; only links need the file system resolve them. Links are what can
            // form a cycle, so the visited set still sees every directory by its one true path.
            QString canonical;
            if (!info.isSymLink() && !level.canonicalPath.isEmpty()) {
                canonical = level.canonicalPath;
                if (!canonical.endsWith(QLatin1Char('/')))
                    canonical += QLatin1Char('/');
                canonical += name;
            } else {
                canonical = info.canonicalFilePath();
            }
            if (canonical.isEmpty() || visited.contains(canonical))
                continue;
            // A link to a directory that the walk reaches under its own name as well: its class
            // files are loaded from there, where their paths are their names, so the link is
            // not followed, whichever of the two the walk meets first.
            if (info.isSymLink() && walkedUnderItsOwnName(top, canonical))
                continue;
            visited.insert(canonical);
            // `level` is not used past this point: pushing may move it.
            stack.push_back({relativePath, canonical, listInOrder(info.filePath(), thorough), 0});
        } else {
            atFile(relativePath, info);
        }
    }
}

bool FileSystemClassLoader::walkedUnderItsOwnName(const QString& top, const QString& canonical)
{
    if (top.isEmpty() || !canonical.startsWith(top) ||
        (!top.endsWith(QLatin1Char('/')) && !canonical.startsWith(top + QLatin1Char('/'))))
        return false;
    // Every step from the top down must be a directory that the walk enters: no link, nothing
    // hidden.
    QString at = top;
    const QStringList steps = canonical.mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1Char('.')))
            return false;
        if (!at.endsWith(QLatin1Char('/')))
            at += QLatin1Char('/');
        at += step;
        const QFileInfo info(at);
        if (info.isSymLink() || !info.isDir())
            return false;
    }
    return !steps.isEmpty();
}

void FileSystemClassLoader::createJarFileReaders(const QString&, const QFileInfo& file)
{
    const QString suffix = file.suffix();
    if (suffix == QLatin1String("class")) {
        if (file.isFile())
            ++classFileCount;
        else
            sayUnreadable(file);
    } else if (suffix == QLatin1String("jar")) {
        // An archive that is no regular file says so when its loader opens it, as it does on
        // the classpath itself.
        jarLoaders.append(new JarFileClassLoader(file.filePath()));
    }
}

void FileSystemClassLoader::sayUnreadable(const QFileInfo& file)
{
    // Not waited for: a FIFO opens at once without blocking, and is then no regular file.
    const QByteArray nativePath = QFile::encodeName(file.filePath());
    const int fd = QT_OPEN(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const QString reason = fd < 0 ? qt_error_string(errno) : QStringLiteral("not a regular file");
    if (fd >= 0)
        QT_CLOSE(fd);
    emit Logger::logger->log(Logger::L_WARN,
                             QString("Could not read class file %1 because it cannot be opened: %2")
                                 .arg(file.filePath(), reason));
}

void FileSystemClassLoader::loadAllClasses(const QString& relativePath, const QFileInfo& file)
{
    if (file.completeSuffix() == QLatin1String("class"))
        loadClass(TypeDescriptor::fromClassFileName(relativePath).descriptor);
}

QByteArray FileSystemClassLoader::readClassData(const QString& name)
{
    const ClassData data = readClassFile(directory.path(), name);
    for (const auto& line : data.lines)
        emit Logger::logger->log(line.first, line.second);
    return data.bytes;
}

JavaClassLoader::Read FileSystemClassLoader::concurrentRead()
{
    const QString path = directory.path();
    return [path](const QString& name) { return readClassFile(path, name); };
}

void FileSystemClassLoader::describeOrigin(ClassData* data) const
{
    data->origin = sourcePath();
}

JavaClassLoader::ClassData FileSystemClassLoader::readClassFile(const QString& directoryPath,
                                                                const QString& name)
{
    ClassData result;
    result.origin = directoryPath;
    const auto debug = [&result](const QString& text) {
        result.lines.append(qMakePair(Logger::L_DEBUG, text));
    };
    const TypeDescriptor type(name);
    if (type.kind != 'L') {
        debug(QString("Could not read class %1 because descriptor name is not valid").arg(name));
        return result;
    }
    // Every '.' of the dotted name becomes a '/', so no path component of the result can be
    // "..": the path stays inside the directory.
    const QString path = directoryPath + QLatin1Char('/') +
                         QString(type.className).replace(QLatin1Char('.'), QLatin1Char('/')) +
                         QLatin1String(".class");
    // Reads the open file of `size` bytes into the result, or says why not, and closes it.
    const auto readOpenFile = [&](int fd, qint64 size) {
        if (size > maxClassFileSize) {
            QT_CLOSE(fd);
            // One pass over the placeholders, so a '%' in the name is not taken for one.
            debug(QString("Could not read class %1 because the file is larger than %2 bytes")
                      .arg(name, QString::number(maxClassFileSize)));
            return result;
        }
        // Read straight into the result, in as few calls as the system allows.
        QByteArray bytes(static_cast<int>(size), Qt::Uninitialized);
        const qint64 got = readFully(fd, bytes.data(), size);
        QT_CLOSE(fd);
        if (got != size) {
            // The file shrank since its size was taken, or reading failed: half a buffer is no
            // class file.
            debug(QString("Could not read class %1 because only %2 of %3 bytes could be read")
                      .arg(name, QString::number(qMax<qint64>(got, 0)), QString::number(size)));
            return result;
        }
        result.bytes = bytes;
        return result;
    };
    // The usual case, a regular file that opens, costs a status query, an open, the reads and a
    // close. Nothing but a regular file is opened (a device might answer an open), and whatever
    // fails here goes the long way below, whose queries name what is wrong.
    const QByteArray nativePath = QFile::encodeName(path);
    QT_STATBUF status;
    if (QT_STAT(nativePath.constData(), &status) == 0 && S_ISREG(status.st_mode)) {
        const int fd = QT_OPEN(nativePath.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            return readOpenFile(fd, status.st_size);
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        debug(QString("Could not read class %1 because the class file %2 does not exist")
                  .arg(name, info.absoluteFilePath()));
        return result;
    }
    if (!info.isFile()) {
        debug(QString("Could not read class %1 because the file system object referenced is not "
                      "a file")
                  .arg(name));
        return result;
    }
    // A class file that is there but cannot be read is a class lost: that is said at WARN,
    // naming the file and the system's reason.
    const int fd = QT_OPEN(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const QString reason = qt_error_string(errno);
        result.lines.append(qMakePair(
            Logger::L_WARN, QString("Could not read class file %1 because it cannot be opened: %2")
                                .arg(path, reason)));
        return result;
    }
    return readOpenFile(fd, info.size());
}
