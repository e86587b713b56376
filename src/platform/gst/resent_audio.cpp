#include "platform/gst/resent_audio.h"

#include <QByteArrayView>
#include <algorithm>

namespace platform {

namespace {

// How much of the file's end is kept to find a repeat in, and how much of a new
// connection must match to count as one.
constexpr qsizetype maxTailBytes = qsizetype{192} * 1024;
constexpr qsizetype repeatProbeBytes = 4096;
// When the recording ends before that much came, the little there is is matched by less.
constexpr qsizetype finalProbeBytes = 256;
// How many of the last pages written are remembered to find a repeat among (a burst of
// 64 KiB is a few dozen pages).
constexpr std::size_t maxWrittenPages = 1024;

} // namespace

void ResentFrames::wrote(const char* data, qsizetype size) {
    tail_.append(data, size);
    if (tail_.size() > 2 * maxTailBytes)
        tail_.remove(0, tail_.size() - maxTailBytes);
}

qsizetype ResentFrames::repeated(const QByteArray& data, bool final) const {
    if (final) {
        // What there is decides: the first bytes are looked for, and the file's end from
        // there must begin the data (or the data the file's end).
        const QByteArrayView head =
            QByteArrayView(data).first(std::min(data.size(), finalProbeBytes));
        for (qsizetype at = tail_.indexOf(head); at >= 0 && !head.isEmpty();
             at = tail_.indexOf(head, at + 1)) {
            const QByteArrayView end = QByteArrayView(tail_).sliced(at);
            if (end.size() >= data.size() ? end.startsWith(data)
                                          : QByteArrayView(data).startsWith(end))
                return std::min(end.size(), data.size());
        }
        return 0;
    }
    if (data.size() < repeatProbeBytes)
        return data.size() >= framing::maxSyncBytes / 2 ? 0 : -1; // enough to tell
    const qsizetype at = tail_.indexOf(QByteArrayView(data).first(repeatProbeBytes));
    if (at < 0)
        return 0;
    const qsizetype overlap = tail_.size() - at;
    if (data.size() < overlap)
        return -1;
    return QByteArrayView(data).first(overlap) == QByteArrayView(tail_).sliced(at) ? overlap : 0;
}

void ResentPages::wrote(const framing::OggPage& page) {
    if (page.serial != serial_)
        written_.clear();
    serial_ = page.serial;
    written_.push_back({page.sequence, page.crc});
    if (written_.size() > maxWrittenPages)
        written_.pop_front();
}

bool ResentPages::repeats(const framing::OggPage& page) const {
    return page.serial == serial_ &&
           std::any_of(written_.rbegin(), written_.rend(), [&](const WrittenPage& w) {
               return w.sequence == page.sequence && w.crc == page.crc;
           });
}

bool ResentPages::continues(const framing::OggPage& page) const {
    return page.serial == serial_ && !written_.empty() &&
           page.sequence == written_.back().sequence + 1;
}

} // namespace platform
