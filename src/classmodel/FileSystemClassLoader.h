#pragma once

#include "JavaClassLoader.h"

#include <QDir>
#include <QList>

#include <functional>

class JarFileClassLoader;
class QFileInfo;

// The class loader of one directory tree of class files laid out by package
// (java/lang/Object.class for Ljava/lang/Object;).
//
// Construction walks the whole tree once: it counts the class files and makes one
// JarFileClassLoader for every archive met, which the loader factory takes over. This loader
// never reads inside the archives and does not own their loaders.
//
// The walk is depth-first, takes the entries of each directory in name order ignoring case
// (directories and files mixed), skips hidden entries, follows symbolic links to directories and
// enters each directory (by canonical path) once, so links that form a cycle cannot make it
// loop. A link to a directory that the walk also reaches under its own name is not followed. The
// order does not depend on the file system: it decides which of two archives in one directory is
// consulted first, and the order in which classes are defined and logged.
class FileSystemClassLoader : public JavaClassLoader
{
public:
    explicit FileSystemClassLoader(const QDir& directory);
    // Destroys the list of archive loaders but not the loaders themselves.
    ~FileSystemClassLoader() override;

    // Defines every file of the tree whose complete suffix is "class", walking the tree anew;
    // the files are read and parsed on all cores, and defined and logged in walk order. A class
    // file whose path is not that of the class it names (p.A.class, p.q/A.class) is passed over,
    // and said so at WARN once the classes are defined.
    void loadAllClasses() override;
    // The bytes of the class file of `name` under the directory, or empty (with a DEBUG line
    // saying why, except for an empty file; a WARN line naming a file that cannot be opened).
    QByteArray readClassData(const QString& name) override;
    // Reads the files as readClassData does; each read touches only the file system.
    Read concurrentRead() override;
    // The directory's path.
    QString sourcePath() const override;
    void describeOrigin(ClassData* data) const override;

    QDir directory;
    // The files whose last suffix is "class" that construction found.
    int classFileCount = 0;
    // One loader per archive that construction found, in walk order; not owned.
    QList<JarFileClassLoader*> jarLoaders;

private:
    // What the walk does at each file that is no directory.
    using FileAction = std::function<void(const QString& relativePath, const QFileInfo& file)>;

    // With `thorough` set, each directory that cannot be listed is said at WARN, and the
    // entries that are no directories or regular files reach `atFile` too.
    void walk(const FileAction& atFile, bool thorough = false) const;
    // Whether the walk from the canonical path `top` reaches the directory whose canonical path
    // is `canonical` through directories alone, without a link or a hidden step.
    static bool walkedUnderItsOwnName(const QString& top, const QString& canonical);
    void createJarFileReaders();
    void createJarFileReaders(const QString& relativePath, const QFileInfo& file);
    void loadAllClasses(const QString& relativePath, const QFileInfo& file);
    // Logs at WARN that each class file at these paths, which are not where the class they
    // name is loaded from, is passed over, naming the class it holds.
    void reportMisplaced(const QStringList& relativePaths) const;
    // Says at WARN that a class file that is no regular file cannot be read, and why.
    static void sayUnreadable(const QFileInfo& file);
    // What readClassData gives for `name` under the directory, with its line held back;
    // touches nothing but the file system, so several threads may call it at once.
    static ClassData readClassFile(const QString& directoryPath, const QString& name);
};
