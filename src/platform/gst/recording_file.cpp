/*
 * Creates a recording file under the first free numbered name, writes it through a raw descriptor,
 * and checks from time to time that the file and its folder are still there. open() picks the name
 * and sets the descriptor. write() loops until all bytes are out, then runs the periodic check.
 * Every error goes through fail(), which turns the errno into words in failure_ and closes the
 * descriptor, so isOpen() is false afterwards. bytes_ is the one field kept atomic, so another
 * thread can read the count while the streaming thread writes.
 */
#include "platform/gst/recording_file.h"
#include "platform/gst/recording_names.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How often the file and its folder are looked for while written.
constexpr std::int64_t checkIntervalMs = 1000;

// Any stat failure counts as absent, not only a missing entry.
bool exists(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

// Milliseconds from an unspecified steady epoch; only differences between two calls mean anything.
std::int64_t RecordingFile::steadyClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RecordingFile::RecordingFile(Clock clock) : clock_(std::move(clock)) {}

RecordingFile::~RecordingFile() {
    close();
}

// Unlike close(), this also forgets the last path and failure and resets the byte count, so
// bytes() counts from here over all later files.
void RecordingFile::restart() {
    close();
    path_.clear();
    failure_.clear();
    bytes_ = 0;
}

// O_EXCL makes creation fail with EEXIST when the name is taken, so an existing file is never
// opened or truncated. Only EEXIST moves on to the next number; any other error ends the search at
// that name. Example: with "a.mp3" and "a (2).mp3" present, n=3 creates "a (3).mp3".
bool RecordingFile::open(const QString& folder, const QString& stem, const QString& extension) {
    close();
    folder_ = folder;
    for (int n = 1; n <= recording::maxNumberedNames; ++n) {
        const QString path = QDir(folder).filePath(recording::candidateName(stem, extension, n));
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST)
            continue;
        // path_ is set before the error check, so path() and the failure message name the file
        // that was attempted.
        path_ = path;
        if (fd < 0) {
            // A folder that is there but takes no new file (a system folder, say).
            fail(errno == ENOENT && exists(folder) ? EACCES : errno);
            return false;
        }
        fd_ = fd;
        lastCheck_ = clock_();
        return true;
    }
    // When every numbered name is taken, path() reports the first candidate and failure() gives
    // the no-free-name reason.
    path_ = QDir(folder).filePath(recording::candidateName(stem, extension, 1));
    fail(EEXIST);
    return false;
}

bool RecordingFile::write(const char* data, qsizetype size) {
    while (size > 0 && fd_ >= 0) {
        // A short write is not an error: data advances by n and the loop writes the rest. A
        // zero-byte result with no error is reported as a full disk.
        const ssize_t n = ::write(fd_, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        // Counted only once the kernel has accepted the bytes, so bytes() matches what stays on
        // disk after a later failure.
        bytes_.fetch_add(n, std::memory_order_relaxed);
        data += n;
        size -= n;
    }
    // Runs after the loop, so a file that has gone is noticed even when size is zero.
    checkStillThere();
    return fd_ >= 0;
}

void RecordingFile::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void RecordingFile::checkStillThere() {
    const std::int64_t now = clock_();
    // Limited to once per checkIntervalMs of the given clock; the first check comes at least that
    // long after open().
    if (fd_ < 0 || now - lastCheck_ < checkIntervalMs)
        return;
    lastCheck_ = now;
    struct stat st {};
    // An st_nlink of zero means the open file was unlinked; writes would still succeed, but
    // nothing would be left to find.
    if (::fstat(fd_, &st) == 0 && st.st_nlink > 0 && exists(folder_))
        return;
    fail(ENOENT);
}

void RecordingFile::fail(int error) {
    const QString folder = QDir::toNativeSeparators(folder_);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        failure_ = QStringLiteral("The disk is full");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        failure_ = QStringLiteral("The folder %1 cannot be written").arg(folder);
        break;
    case ENOENT:
    case ENOTDIR:
        failure_ = exists(folder_)
                       ? QStringLiteral("The file %1 has gone").arg(QDir::toNativeSeparators(path_))
                       : QStringLiteral("The folder %1 has gone").arg(folder);
        break;
    case EEXIST:
        failure_ = QStringLiteral("The folder %1 has no free name for a new file").arg(folder);
        break;
    default:
        failure_ =
            QStringLiteral("The file %1 could not be written: %2")
                .arg(QDir::toNativeSeparators(path_), QString::fromLocal8Bit(strerror(error)));
        break;
    }
    close(); // what was written stays
}

} // namespace platform
