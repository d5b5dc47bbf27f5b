/*
 * Owns and caches class views: loadClass answers from the hash or defines and stores a new view,
 * getAllClasses copies the hash into a key-ordered map, and the destructor deletes every cached
 * view.
 */
#include "ClassLoader.h"

#include "Class.h"

ClassLoader::~ClassLoader()
{
    for (Class* cls : qAsConst(cache))
        delete cls;
}

void ClassLoader::loadAllClasses() {}

void ClassLoader::prefetchClasses(const QStringList&) {}

QString ClassLoader::sourcePath() const
{
    return QString();
}

QMap<QString, Class*> ClassLoader::getAllClasses() const
{
    QMap<QString, Class*> classes;
    for (auto it = cache.cbegin(); it != cache.cend(); ++it)
        classes.insert(it.key(), it.value());
    return classes;
}

Class* ClassLoader::loadClass(const QString& name)
{
    const auto cached = cache.constFind(name);
    if (cached != cache.constEnd())
        return cached.value();
    Class* cls = defineClass(name);
    // A null result stays uncached, so a later lookup calls defineClass again.
    if (cls)
        cache.insert(name, cls);
    return cls;
}
