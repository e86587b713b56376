#include "common/file_gate.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

static_assert(std::size(kFileRules) == static_cast<std::size_t>(FileKind::LoudnessGains) + 1);
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kFileRules); ++i)
            if (static_cast<std::size_t>(kFileRules[i].kind) != i)
                return false;
        return true;
    }(),
    "kFileRules lists the kinds in the order of FileKind");

QString notAFile(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISLNK(mode))
        return QStringLiteral("it is a link, and a link is not followed there");
    return QStringLiteral("it is not a regular file");
}

QString systemReason(int error) {
    if (error == EACCES || error == EPERM)
        return QStringLiteral("reading it is not permitted");
    return QStringLiteral("it could not be read (%1)").arg(qt_error_string(error));
}

QString tooLarge(const FileRule& rule) {
    const QString size = rule.cap % kMiB == 0 ? QStringLiteral("%1 MiB").arg(rule.cap / kMiB)
                                              : QStringLiteral("%1 KiB").arg(rule.cap / kKiB);
    return QStringLiteral("it is larger than %1 can be (over %2)")
        .arg(QLatin1String(rule.what), size);
}

FileBytes unreadable(QString why) {
    return {FileBytes::State::Unreadable, {}, std::move(why)};
}

// ENOENT is the plain missing file; ENOTDIR means a part of the path is no folder, so
// the file cannot exist either.
bool meansMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// Files that the gate found but did not read, by absolute path.
struct UnreadFiles {
    QMutex lock;
    QSet<QString> paths;
};
UnreadFiles& unreadFiles() {
    static UnreadFiles files;
    return files;
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

FileBytes remembered(const QString& path, FileBytes result) {
    UnreadFiles& files = unreadFiles();
    const QMutexLocker locker(&files.lock);
    if (result.state == FileBytes::State::Unreadable)
        files.paths.insert(absolute(path));
    else
        files.paths.remove(absolute(path));
    return result;
}

// Opens a regular file of `rule`'s kind, or says why not; `fd` is the open descriptor.
FileBytes openRegular(const QByteArray& name, const FileRule& rule, int& fd) {
    // A first look by name keeps devices from being opened at all (opening some has
    // effects of its own).
    struct stat seen {};
    const int looked =
        rule.linksFollowed ? ::stat(name.constData(), &seen) : ::lstat(name.constData(), &seen);
    if (looked != 0)
        return meansMissing(errno) ? FileBytes{} : unreadable(systemReason(errno));
    if (!S_ISREG(seen.st_mode))
        return unreadable(notAFile(seen.st_mode));
    if (rule.largerRefused && seen.st_size > rule.cap)
        return unreadable(tooLarge(rule));

    // O_NONBLOCK: a named pipe swapped in after the look above must not block open().
    const int flags =
        O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (rule.linksFollowed ? 0 : O_NOFOLLOW);
    do {
        fd = ::open(name.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ELOOP && !rule.linksFollowed)
            return unreadable(notAFile(S_IFLNK));
        return meansMissing(errno) ? FileBytes{} : unreadable(systemReason(errno));
    }
    struct stat opened {};
    QString why;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        why = notAFile(opened.st_mode);
    else if (rule.largerRefused && opened.st_size > rule.cap)
        why = tooLarge(rule);
    if (!why.isEmpty()) {
        ::close(fd);
        fd = -1;
        return unreadable(why);
    }
    return {FileBytes::State::Read, {}, {}};
}

} // namespace

FileBytes readFile(const QString& path, FileKind kind) {
    const FileRule& rule = fileRule(kind);
    int fd = -1;
    FileBytes result = openRegular(QFile::encodeName(path), rule, fd);
    if (fd < 0)
        return remembered(path, std::move(result));

    // A file whose size the system does not know (the files of /proc say 0) is read up
    // to its cap, and one byte more tells a file too large to take.
    const qint64 limit = rule.largerRefused ? rule.cap + 1 : rule.cap;
    constexpr qint64 kBlock = qint64{64} * 1024;
    while (result.bytes.size() < limit) {
        const qsizetype have = result.bytes.size();
        const qint64 want = std::min(kBlock, limit - have);
        result.bytes.resize(have + want);
        const ssize_t got = ::read(fd, result.bytes.data() + have, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR) {
            result.bytes.resize(have);
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return remembered(path, unreadable(systemReason(error)));
        }
        result.bytes.resize(have + got);
        if (got == 0)
            break;
    }
    ::close(fd);
    if (result.bytes.size() > rule.cap)
        return remembered(path, unreadable(tooLarge(rule)));
    return remembered(path, std::move(result));
}

FileBytes checkFile(const QString& path, FileKind kind) {
    int fd = -1;
    FileBytes result = openRegular(QFile::encodeName(path), fileRule(kind), fd);
    if (fd >= 0)
        ::close(fd);
    return remembered(path, std::move(result));
}

bool wasUnreadable(const QString& path) {
    UnreadFiles& files = unreadFiles();
    const QMutexLocker locker(&files.lock);
    return files.paths.contains(absolute(path));
}

} // namespace common
