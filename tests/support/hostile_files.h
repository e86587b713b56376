#pragma once

// What an attacker puts where the program expects a file of its own: a named pipe (an open
// or read of it waits for a writer for good), a link to /dev/zero (endless bytes) and a
// 20 GB sparse file (gigabytes that cost no disk). Each test that reads a file tries all
// three in its place.

#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace testsupport {

struct HostileFile {
    const char* name;
    // Makes one at `path`; false when this machine cannot (a file system without sparse
    // files), which the test takes as a reason to skip.
    bool (*make)(const QString& path);
};

inline const HostileFile kHostileFiles[] = {
    {"NamedPipe",
     [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }},
    {"LinkToDevZero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
    {"HugeSparseFile",
     [](const QString& path) {
         QFile file(path);
         return file.open(QIODevice::WriteOnly) && file.resize(20LL * 1024 * 1024 * 1024);
     }},
};

} // namespace testsupport
