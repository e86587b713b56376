#pragma once

#include <QByteArray>
#include <QString>

typedef struct _GstElement GstElement;

namespace platform {

// Text of a stream's metadata (station name, title). Stations send whatever their software
// was fed: valid UTF-8 is taken as such, anything else as Windows-1252 (which covers
// Latin-1), so that a title never shows replacement characters. The text comes back as
// common::cleanRemoteText makes it: one capped line, no controls or direction overrides.
QString decodeTagText(const QByteArray& raw);

// The ICY metadata of a stream (a title block every `interval` bytes of audio) with every
// StreamTitle rewritten as UTF-8 decoded the program's way (common::decodeText: valid
// UTF-8 as such, anything else as Windows-1252). GStreamer's own reading of a title that
// is not UTF-8 guesses otherwise: bytes starting FF FE become UTF-16 ("椠癮污..."), a byte
// that Windows-1252 leaves undefined loses the whole title. Fed the stream in pieces of any
// size, it gives back the same stream, the same audio at the same places, with the title
// blocks rewritten (a block holds at most 4080 bytes; a longer title is cut to fit).
class IcyTitleRewriter {
public:
    explicit IcyTitleRewriter(int interval) : interval_(interval), audioLeft_(interval) {}
    QByteArray feed(const QByteArray& piece);
    // Whether `feed()` of a piece this size can only pass it through (all of it audio).
    bool passes(qsizetype size) const { return metaLeft_ < 0 && size <= audioLeft_; }
    void passed(qsizetype size) { audioLeft_ -= size; }

private:
    int interval_;
    qint64 audioLeft_;  // audio bytes before the next length byte
    int metaLeft_ = -1; // bytes of the title block still to come, -1 outside one
    QByteArray block_;
};

// One title block as IcyTitleRewriter rewrites it: its length byte, then the block.
QByteArray rewriteIcyBlock(const QByteArray& block);

// Makes the ICY demuxer `icyDemuxer` read its titles through an IcyTitleRewriter, so that
// the status line, the desktop's widgets, notifications and recording names all show them
// as the data files' text is shown.
void decodeIcyTitlesOurWay(GstElement* icyDemuxer);

// Makes every text tag that reaches the audio output `sink` (through its "sink" pad) one
// line cleaned and capped as common::cleanRemoteText makes it. The output passes tags on:
// PulseAudio shows a stream's title, and drops a client whose title runs to tens of
// kilobytes, which then reconnects into the same title for good.
void cleanTextTagsReaching(GstElement* sink);

} // namespace platform
