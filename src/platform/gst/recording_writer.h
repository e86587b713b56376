#pragma once

#include "platform/gst/ogg_chains.h"
#include "platform/gst/recording_file.h"
#include "platform/gst/resent_audio.h"
#include "platform/gst/stream_framing.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

// Writes a stream to files as it arrives, in its own encoding: each file starts where a
// file of that encoding may start (an MPEG or ADTS frame header; for Ogg the chain's
// header pages, then a page), a reconnect goes on in the same file, and what was written
// is never removed or cut.
//
// The stream's bytes come from a streaming thread (connectionStarted, discontinuity,
// consume); the rest is called from the thread that owns the recording. Files are opened
// and written on the streaming thread; what happens to them (a file opened, the recording
// ended by a fault) is told through notify, called on the streaming thread and meant to
// pass the news on (queued) to the owner.
//
// It is made of parts: the file written now (RecordingFile), what a server sends again
// after a reconnect (ResentFrames, ResentPages) and the numbering of Ogg chains
// (OggChainNumbers); this class cuts the stream where files may start and keeps them in
// step, behind one mutex.
class RecordingWriter {
public:
    struct Event {
        enum class Kind { FileOpened, Failed } kind;
        QString file;   // the file opened, or the one that failed
        QString reason; // Failed: why, in words
    };
    using Notify = std::function<void(const Event&)>;

    // clock: when the file and its folder were last looked for (RecordingFile).
    explicit RecordingWriter(Notify notify, RecordingFile::Clock clock = RecordingFile::steadyClock)
        : notify_(std::move(notify)), file_(std::move(clock)) {}
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // The owner's side.
    // Recording on: the first file, folder/stem.<extension> (or "stem (2)" ... when taken),
    // opens at the next point where a file may start.
    void begin(const QString& folder, const QString& stem);
    // The stem for the first file, when it has not opened yet.
    void renameFirst(const QString& stem);
    // The file goes on to a new one, named so, at the next point where a file may start.
    void nextFile(const QString& stem);
    // Recording off; the file is closed (an Ogg file with its last page marked as such).
    void end();
    // A new address is opened: its encoding is unknown until the stream reports one.
    void newLoad();
    // No more notices (the owner is going away).
    void detach();
    qint64 bytes() const { return file_.bytes(); }
    framing::Encoding encoding() const;
    // The file being written now, or the last one (empty before the first opens).
    QString file() const;
    bool active() const;

    // The streaming thread's side.
    // A new connection of the stream, with its encoding; extension: for MPEG and ADTS.
    void connectionStarted(framing::Encoding encoding, const QString& extension);
    // The bytes that follow do not continue the ones before (a seek or a flush).
    void discontinuity();
    void consume(const char* data, qsizetype size);

private:
    // Where the recording stands with its files.
    enum class Filing {
        Off,         // not recording
        FirstFile,   // recording; the first file opens at the next point a file may start
        Writing,     // a file is open and goes on
        NextFileDue, // a file is open; the next opens at the next point a file may start
    };
    bool fileOpen() const { return filing_ == Filing::Writing || filing_ == Filing::NextFileDue; }
    bool waitingForStart() const { return filing_ != Filing::Writing || !synced_; }
    void consumeFrames(const char* data, qsizetype size);
    void consumeOgg(const char* data, qsizetype size);
    // The file in writing (a new one if one is due, or none is open yet); false when it
    // could not be made.
    bool openAtStart(const QString& extension);
    void closeFile();
    void flushHeldPage(bool last);
    void holdPage(const framing::OggPage& page);
    bool write(const char* data, qsizetype size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    void failed();

    mutable std::mutex mutex_;
    Notify notify_;
    Filing filing_ = Filing::Off;
    // The bytes coming go on from a point where the file may go on: false after a new
    // connection or a flush, until a frame header (an Ogg start point) is found.
    bool synced_ = false;
    QString folder_;
    QString stem_;
    RecordingFile file_;
    framing::Encoding encoding_ = framing::Encoding::Unknown;
    QString extension_;
    QByteArray syncBuffer_;
    ResentFrames resentFrames_;
    framing::OggPageReader oggReader_;
    framing::OggHeaders oggHeaders_;
    std::vector<framing::OggPage> pages_;
    QByteArray heldPage_; // Ogg: the last page, written when the next comes or at the end
    ResentPages resentPages_;
    OggChainNumbers chains_;
};

} // namespace platform
