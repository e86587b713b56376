#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

// The file a recording writes now, one at a time: made under a name that is free (never
// over a file that is there), written whole or failed with the reason in words, and watched
// while it is written, so that a file or folder that has gone ends it rather than writing
// into nothing. Used on the streaming thread; bytes() may be read from any thread.
class RecordingFile {
public:
    using Clock = std::function<std::int64_t()>; // milliseconds, monotonic

    static std::int64_t steadyClock();

    // clock: when the file and its folder were last looked for.
    explicit RecordingFile(Clock clock = steadyClock);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // A new recording: no file yet, no bytes counted.
    void restart();
    // Makes folder/stem.extension, or "stem (2).extension" and so on when taken; false when
    // no file could be made, with failure() saying why.
    bool open(const QString& folder, const QString& stem, const QString& extension);
    // Writes all of data; false when it could not (the file is closed then, failure() says
    // why) or when no file is open.
    bool write(const char* data, qsizetype size);
    void close();

    bool isOpen() const { return fd_ >= 0; }
    // The file written now, or the last one, or the one that could not be made.
    const QString& path() const { return path_; }
    const QString& failure() const { return failure_; }
    // Written since restart(), over all its files.
    qint64 bytes() const { return bytes_.load(std::memory_order_relaxed); }

private:
    void fail(int error);
    void checkStillThere();

    Clock clock_;
    QString folder_;
    QString path_;
    QString failure_;
    int fd_ = -1;
    std::int64_t lastCheck_ = 0;
    std::atomic<qint64> bytes_{0};
};

} // namespace platform
