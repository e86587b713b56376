#pragma once

#include "platform/gst/stream_framing.h"

#include <QByteArray>
#include <QSet>

namespace platform {

// The serial numbers of the Ogg chains one file holds. A chain that comes with a serial
// number the file already holds (a source that started again the same way) is written with
// a new one, or the file could not be told apart into its chains.
class OggChainNumbers {
public:
    // A chain starts in the file with the stream of this serial number.
    void chainStarts(quint32 serial);
    // A page that begins a stream goes on in the file: a stream other than the one being
    // numbered anew is the source's own next chain, which keeps its numbers.
    void streamBegins(const framing::OggPage& page);
    // The chain's header pages, and a page of it, as the file holds them.
    QByteArray headers(const QByteArray& pages) const;
    QByteArray written(const framing::OggPage& page);
    // The file is closed: its numbers are forgotten.
    void forgetFile();

private:
    QSet<quint32> serials_;
    bool renumbering_ = false;
    quint32 from_ = 0;
    quint32 to_ = 0;
};

} // namespace platform
