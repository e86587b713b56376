#pragma once

// What an attacker puts where the program expects a file of its own: a named pipe (an open
// or read of it waits for a writer for good), a link to /dev/zero (endless bytes) and a
// 20 GB sparse file (gigabytes that cost no disk). Each test that reads a file tries all
// three in its place.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace testsupport {

// A device that reads as endless zero bytes, for links to point at. Where the test may
// make device nodes (as root) it is a node of its own in a private folder, so that a
// program that wrongly writes through a link (renaming a file over the link's target)
// replaces that node rather than the machine's /dev/zero.
inline QString zeroDevice() {
    static QTemporaryDir folder;
    static const QString node = [] {
        const QString path = folder.filePath("zero");
        return folder.isValid() && ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666,
                                           makedev(1, 5)) == 0
                   ? path
                   : QStringLiteral("/dev/zero");
    }();
    return node;
}

struct HostileFile {
    const char* name;
    // Makes one at `path`; false when this machine cannot (a file system without sparse
    // files), which the test takes as a reason to skip.
    bool (*make)(const QString& path);
};

inline const HostileFile kHostileFiles[] = {
    {"NamedPipe",
     [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }},
    {"LinkToDevZero", [](const QString& path) { return QFile::link(zeroDevice(), path); }},
    {"HugeSparseFile",
     [](const QString& path) {
         QFile file(path);
         return file.open(QIODevice::WriteOnly) && file.resize(20LL * 1024 * 1024 * 1024);
     }},
};

} // namespace testsupport
