/*
 * Cuts an incoming stream into recording files at points where a decoder can start. consume()
 * sends MPEG and ADTS bytes to consumeFrames(), which searches syncBuffer_ for a frame header
 * confirmed by the next one. It sends Ogg bytes to consumeOgg(), which parses pages, tracks the
 * header pages and holds back one page so that the last one can be marked as the end. Both paths
 * go through openAtStart() when a file is due and through write(), which feeds ResentFrames and
 * turns any file error into failed(). Every public method takes mutex_, and the private helpers
 * assume it is held.
 */
#include "platform/gst/recording_writer.h"

namespace platform {

using framing::Encoding;

// Any previous file is closed before the byte count restarts; no resent bytes are expected, since
// there is no file yet for them to repeat.
void RecordingWriter::begin(const QString& folder, const QString& stem) {
    std::lock_guard lock(mutex_);
    closeFile();
    filing_ = Filing::FirstFile;
    folder_ = folder;
    stem_ = stem;
    file_.restart();
    resentFrames_.expect(false);
    synced_ = false;
    syncBuffer_.clear();
}

// Has effect only before the first file opens; later names go through nextFile().
void RecordingWriter::renameFirst(const QString& stem) {
    std::lock_guard lock(mutex_);
    if (filing_ == Filing::FirstFile)
        stem_ = stem;
}

// In FirstFile only the stem changes, so the first file simply opens under the new name.
void RecordingWriter::nextFile(const QString& stem) {
    std::lock_guard lock(mutex_);
    if (filing_ == Filing::Off)
        return;
    stem_ = stem;
    if (fileOpen())
        filing_ = Filing::NextFileDue;
}

void RecordingWriter::end() {
    std::lock_guard lock(mutex_);
    // The held Ogg page is written first, marked as the stream's last, while the file is still
    // open.
    flushHeldPage(true);
    // A new connection's first bytes, too few yet to tell what of them the file holds.
    if (resentFrames_.expecting() && filing_ == Filing::Writing && !synced_ &&
        encoding_ != Encoding::Ogg) {
        // With final=true the bytes on hand decide: the part the file already ends with is
        // dropped, and only what follows it is written.
        if (const auto start = framing::findFrameStart(encoding_, syncBuffer_).start) {
            const QByteArray data = syncBuffer_.mid(*start);
            write(data.mid(resentFrames_.repeated(data, true)));
        }
    }
    closeFile();
    filing_ = Filing::Off;
    syncBuffer_.clear();
}

// Filing state and the open file stay; consume() ignores frame bytes until connectionStarted()
// names an encoding.
void RecordingWriter::newLoad() {
    std::lock_guard lock(mutex_);
    encoding_ = Encoding::Unknown;
}

void RecordingWriter::detach() {
    std::lock_guard lock(mutex_);
    notify_ = nullptr;
}

Encoding RecordingWriter::encoding() const {
    std::lock_guard lock(mutex_);
    return encoding_;
}

QString RecordingWriter::file() const {
    std::lock_guard lock(mutex_);
    return file_.path();
}

bool RecordingWriter::active() const {
    std::lock_guard lock(mutex_);
    return filing_ != Filing::Off;
}

void RecordingWriter::connectionStarted(Encoding encoding, const QString& extension) {
    std::lock_guard lock(mutex_);
    // Resumed only when a file is open and the encoding is unchanged. Ogg page matching also needs
    // the file in Writing and some pages already heard.
    const bool resumed = fileOpen() && encoding == encoding_;
    resentFrames_.expect(resumed);
    resentPages_.expect(resumed && encoding == Encoding::Ogg && filing_ == Filing::Writing &&
                        !resentPages_.empty());
    encoding_ = encoding;
    extension_ = extension;
    synced_ = false;
    syncBuffer_.clear();
    oggReader_.clear();
    oggHeaders_.clear();
}

// The file and the encoding stay; only the point to go on from is lost, so the next bytes are
// searched again for a start.
void RecordingWriter::discontinuity() {
    std::lock_guard lock(mutex_);
    synced_ = false;
    syncBuffer_.clear();
    oggReader_.clear();
    resentPages_.expect(false);
}

void RecordingWriter::consume(const char* data, qsizetype size) {
    std::lock_guard lock(mutex_);
    if (encoding_ == Encoding::Ogg)
        consumeOgg(data, size); // the headers are kept even while nothing is recorded
    else if (filing_ != Filing::Off && encoding_ != Encoding::Unknown)
        consumeFrames(data, size);
}

void RecordingWriter::consumeFrames(const char* data, qsizetype size) {
    if (!waitingForStart()) {
        write(data, size);
        return;
    }
    syncBuffer_.append(data, size);
    // Bytes before the start of the next file still belong to the one being written.
    const bool toOld = filing_ == Filing::NextFileDue && synced_;
    const framing::FrameSearch search = framing::findFrameStart(encoding_, syncBuffer_);
    if (!search.start) {
        // keepFrom is where an undecided header could still begin, and the buffer is capped at
        // maxSyncBytes. With toOld, the part dropped is first written to the old file, so no bytes
        // fall between files.
        qsizetype drop = search.keepFrom;
        if (syncBuffer_.size() - drop > framing::maxSyncBytes)
            drop = syncBuffer_.size() - framing::maxSyncBytes;
        if (toOld && !write(syncBuffer_.constData(), drop))
            return;
        syncBuffer_.remove(0, drop);
        return;
    }
    const qsizetype start = *search.start;
    qsizetype skip = 0;
    // skip is the length of the burst the file already holds; -1 means too few bytes so far, and
    // they stay buffered for the next call.
    if (resentFrames_.expecting() && filing_ == Filing::Writing) {
        skip = resentFrames_.repeated(syncBuffer_.mid(start));
        if (skip < 0)
            return; // more bytes decide
    }
    resentFrames_.expect(false);
    // Bytes before the header finish the old file before openAtStart switches to the new one.
    if (toOld && !write(syncBuffer_.constData(), start))
        return;
    if (!openAtStart(extension_))
        return;
    synced_ = true;
    const QByteArray rest = syncBuffer_.mid(start + skip);
    syncBuffer_.clear();
    write(rest);
}

void RecordingWriter::consumeOgg(const char* data, qsizetype size) {
    pages_.clear();
    oggReader_.feed(data, size, pages_);
    for (const framing::OggPage& page : pages_) {
        const bool header = oggHeaders_.see(page);
        if (filing_ == Filing::Off) {
            // Heard before the file began: a reconnect's burst may reach back this far.
            if (!header)
                resentPages_.wrote(page);
            continue;
        }
        if (resentPages_.expecting() && !header) {
            if (resentPages_.continues(page)) {
                resentPages_.expect(false);
                synced_ = true;
            } else if (resentPages_.repeats(page)) {
                continue;
            } else {
                resentPages_.expect(false); // another stream: it becomes a chain of its own
            }
        }
        // A start point is an audio page that begins with a whole packet, once the chain's header
        // pages are known.
        const bool startPoint = !header && !page.continued && !oggHeaders_.pages().isEmpty();
        // Until the next file starts, the one being written goes on.
        const bool toOld = filing_ == Filing::NextFileDue && synced_ && !startPoint;
        // Inside a file each page is written one step late through heldPage_, so that end() can
        // mark the last one.
        if (!waitingForStart() || toOld) {
            flushHeldPage(false);
            chains_.streamBegins(page);
            holdPage(page);
            continue;
        }
        // A file (or a new connection's chain) starts with the headers and then an audio
        // page that begins with a whole packet.
        if (!startPoint) {
            if (!header)
                resentPages_.wrote(page);
            continue;
        }
        // The old file's held page is written as its last page before the new file opens.
        flushHeldPage(true);
        if (!openAtStart(oggHeaders_.extension()))
            return;
        synced_ = true;
        chains_.chainStarts(page.serial);
        // A new file or chain begins with the header pages as chains_ gives them; the start page
        // then becomes the held page.
        if (!write(chains_.headers(oggHeaders_.pages())))
            return;
        holdPage(page);
    }
}

bool RecordingWriter::openAtStart(const QString& extension) {
    // Writing keeps the open file; FirstFile and NextFileDue close any current file and open a new
    // one. notify_ runs with mutex_ held, on the streaming thread.
    if (filing_ != Filing::Writing) {
        closeFile();
        if (!file_.open(folder_, stem_, extension)) {
            failed();
            return false;
        }
        if (notify_)
            notify_({Event::Kind::FileOpened, file_.path(), {}});
    }
    filing_ = Filing::Writing;
    return true;
}

void RecordingWriter::holdPage(const framing::OggPage& page) {
    // The file gets the bytes chains_ returns, while resentPages_ records the page as it came, so
    // reconnects are matched by the source's numbers.
    heldPage_ = chains_.written(page);
    resentPages_.wrote(page);
}

void RecordingWriter::closeFile() {
    file_.close();
    resentFrames_.forgetFile();
    // The pages heard stay: a reconnect's burst may hold them, and they belong in no later
    // file either.
    resentPages_.expect(false);
    chains_.forgetFile();
}

void RecordingWriter::flushHeldPage(bool last) {
    if (heldPage_.isEmpty())
        return;
    // last marks the page as the end of its stream and recomputes its CRC. With no file open, the
    // held page is dropped.
    const QByteArray page = last ? framing::withEndOfStream(heldPage_) : heldPage_;
    heldPage_.clear();
    if (fileOpen())
        write(page);
}

// Returns false without a failure when no file is open. Only frame encodings feed the tail used
// for repeat matching; Ogg matches by page numbers instead.
bool RecordingWriter::write(const char* data, qsizetype size) {
    if (!file_.isOpen())
        return false;
    if (!file_.write(data, size)) {
        failed();
        return false;
    }
    if (encoding_ != Encoding::Ogg)
        resentFrames_.wrote(data, size);
    return true;
}

void RecordingWriter::failed() {
    // The path and reason are copied before closeFile(); filing_ becomes Off, so later consume()
    // calls record nothing until begin().
    const QString path = file_.path();
    const QString reason = file_.failure();
    closeFile(); // what was written stays
    heldPage_.clear();
    filing_ = Filing::Off;
    syncBuffer_.clear();
    if (notify_)
        notify_({Event::Kind::Failed, path, reason});
}

} // namespace platform
