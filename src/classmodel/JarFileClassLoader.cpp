#include "JarFileClassLoader.h"

#include "JarFileReader.h"

JarFileClassLoader::JarFileClassLoader(const QString& path, qint64 maxKeptBytes)
    : reader(new JarFileReader(path, maxKeptBytes))
{
}

JarFileClassLoader::~JarFileClassLoader()
{
    delete reader;
}

namespace {

// Reads a class as readClassData does, with the lines it logs held back and the archive named
// as where the bytes come from.
JavaClassLoader::Read readFrom(JarFileReader* source)
{
    return [source](const QString& name) {
        JavaClassLoader::ClassData data;
        data.bytes = source->readClass(name, &data.lines);
        data.origin = source->archivePath();
        data.fromArchive = true;
        return data;
    };
}

} // namespace

void JarFileClassLoader::loadAllClasses()
{
    const QStringList names = reader->classNames;
    if (!parsesInParallel(names.size())) {
        for (const QString& name : names)
            loadClass(name);
        return;
    }
    // Through the central directory the threads read the entries too; a streamed archive is
    // read by this thread, in archive order, which the reader serves from one walk.
    loadInOrder(names, readFrom(reader), reader->readsConcurrently());
}

QByteArray JarFileClassLoader::readClassData(const QString& name)
{
    return reader->readClass(name);
}

JavaClassLoader::Read JarFileClassLoader::concurrentRead()
{
    if (!reader->readsConcurrently())
        return Read();
    return readFrom(reader);
}

QString JarFileClassLoader::sourcePath() const
{
    return reader->archivePath();
}

void JarFileClassLoader::describeOrigin(ClassData* data) const
{
    data->origin = sourcePath();
    data->fromArchive = true;
}
