#pragma once

// What a server sends again after a reconnect. An Icecast or Shoutcast server starts a new
// listener with the last seconds it sent (its burst), so a recording that goes on across a
// reconnect would hold those seconds twice. These remember the end of what the file holds
// and find where a new connection goes on from it.

#include "platform/gst/stream_framing.h"

#include <QByteArray>
#include <deque>

namespace platform {

// MPEG and ADTS: the last bytes the file holds, found again by their bytes.
class ResentFrames {
public:
    // Whether the next connection's first bytes are to be looked for in the file's end.
    void expect(bool expecting) { expecting_ = expecting; }
    bool expecting() const { return expecting_; }

    void wrote(const char* data, qsizetype size);
    // The file is closed: its end is forgotten.
    void forgetFile() { tail_.clear(); }

    // How many bytes at the start of data the file already ends with; -1: undecided yet
    // (final: the recording ends, and what there is decides).
    qsizetype repeated(const QByteArray& data, bool final = false) const;

private:
    QByteArray tail_;
    bool expecting_ = false;
};

// Ogg: the pages of the source's stream heard since it began (those in the files written
// and those before), by number and CRC. A resumed connection goes on in the same chain with
// the page after the last one heard; the pages before it, which a file holds or which came
// before the recording, are left out.
class ResentPages {
public:
    // Whether a new connection is being matched against the pages written.
    void expect(bool expecting) { expecting_ = expecting; }
    bool expecting() const { return expecting_; }

    // A page of the source's as it came (before any new serial number).
    void wrote(const framing::OggPage& page);
    bool empty() const { return written_.empty(); }

    // The page is one the file holds, or the one after the last the file holds.
    bool repeats(const framing::OggPage& page) const;
    bool continues(const framing::OggPage& page) const;

private:
    struct WrittenPage {
        quint32 sequence;
        quint32 crc;
    };
    std::deque<WrittenPage> written_;
    quint32 serial_ = 0;
    bool expecting_ = false;
};

} // namespace platform
