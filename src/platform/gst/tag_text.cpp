// GStreamer first: Qt's keyword macros must not meet GLib's headers.
#include <gst/gst.h>

#include "platform/gst/tag_text.h"

#include "common/quoted_fields.h"
#include "common/remote_text.h"

#include <QByteArrayList>
#include <algorithm>
#include <mutex>
#include <optional>

namespace platform {

namespace {

QString decodeAll(const QByteArray& raw) {
    QString text = common::decodeText(raw);
    // C1 control characters never belong in a title: they are Windows-1252 text that an
    // earlier stage read as Latin-1.
    for (QChar& c : text)
        if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
            c = common::fromWindows1252(QByteArray(1, char(c.unicode()))).at(0);
    return text.trimmed();
}

bool isUtf8(const QByteArray& bytes) {
    return g_utf8_validate(bytes.constData(), bytes.size(), nullptr) != 0;
}

// The streaming thread's rewriter of one ICY demuxer's input, reset by each caps event
// (a new connection states its interval again).
struct IcyInput {
    std::mutex lock;
    std::optional<IcyTitleRewriter> rewriter;
};

GstPadProbeReturn rewriteIcyInput(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* input = static_cast<IcyInput*>(data);
    const std::lock_guard<std::mutex> locked(input->lock);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            gint interval = 0;
            input->rewriter.reset();
            if (caps != nullptr && gst_caps_get_size(caps) > 0 &&
                gst_structure_get_int(gst_caps_get_structure(caps, 0), "metadata-interval",
                                      &interval) &&
                interval > 0)
                input->rewriter.emplace(interval);
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer == nullptr || !input->rewriter)
        return GST_PAD_PROBE_OK;
    const gsize size = gst_buffer_get_size(buffer);
    if (input->rewriter->passes(qsizetype(size))) {
        input->rewriter->passed(qsizetype(size)); // audio only, the common case
        return GST_PAD_PROBE_OK;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    const QByteArray out = input->rewriter->feed(
        QByteArray::fromRawData(reinterpret_cast<const char*>(map.data), qsizetype(map.size)));
    gst_buffer_unmap(buffer, &map);
    if (out.isEmpty())
        return GST_PAD_PROBE_DROP; // a title block not yet whole is held back
    GstBuffer* replacement = gst_buffer_new_memdup(out.constData(), gsize(out.size()));
    gst_buffer_copy_into(replacement, buffer, GST_BUFFER_COPY_METADATA, 0, gsize(-1));
    gst_buffer_unref(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
    return GST_PAD_PROBE_OK;
}

// Adds to `cleaned` the text values of one tag of `tags`, cleaned as the program shows
// them, in place of those it holds; other values are left as they are.
void cleanTextTag(const GstTagList* tags, const gchar* tag, gpointer cleaned) {
    if (gst_tag_get_type(tag) != G_TYPE_STRING)
        return;
    auto* out = static_cast<GstTagList*>(cleaned);
    QByteArrayList values;
    bool changed = false;
    const guint count = gst_tag_list_get_tag_size(tags, tag);
    for (guint i = 0; i < count; ++i) {
        const gchar* value = nullptr;
        if (!gst_tag_list_peek_string_index(tags, tag, i, &value) || value == nullptr)
            continue;
        const QByteArray raw(value);
        const QByteArray clean = common::cleanRemoteText(QString::fromUtf8(raw)).toUtf8();
        changed = changed || clean != raw;
        if (!clean.isEmpty())
            values << clean;
    }
    if (!changed)
        return;
    gst_tag_list_remove_tag(out, tag);
    for (const QByteArray& v : values)
        gst_tag_list_add(out, GST_TAG_MERGE_APPEND, tag, v.constData(), nullptr);
}

// Tags travel with the audio to the output, which passes them on: PulseAudio shows a
// stream's title, and drops a client whose title runs to tens of kilobytes, which then
// reconnects into the same title for good. Every text tag reaches the output as one
// capped line of plain text, as the status line shows it.
GstPadProbeReturn cleanTagsForOutput(GstPad*, GstPadProbeInfo* info, gpointer) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event == nullptr || GST_EVENT_TYPE(event) != GST_EVENT_TAG)
        return GST_PAD_PROBE_OK;
    GstTagList* tags = nullptr;
    gst_event_parse_tag(event, &tags);
    GstTagList* cleaned = gst_tag_list_copy(tags);
    gst_tag_list_foreach(tags, &cleanTextTag, cleaned);
    if (gst_tag_list_is_equal(tags, cleaned)) {
        gst_tag_list_unref(cleaned);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* replacement = gst_event_new_tag(cleaned);
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
    return GST_PAD_PROBE_OK;
}

} // namespace

QByteArray rewriteIcyBlock(const QByteArray& block) {
    // GStreamer reads a block up to its first NUL, in parts ended by "';", and takes the
    // text 13 bytes into a part that starts "StreamTitle=" as the title.
    const qsizetype nul = block.indexOf('\0');
    const QByteArray text = nul < 0 ? block : block.left(nul);
    QByteArray out;
    qsizetype part = 0;
    while (part <= text.size()) {
        qsizetype end = text.indexOf("';", part);
        end = end < 0 ? text.size() : end;
        const QByteArray piece = text.mid(part, end - part);
        if (piece.size() >= 13 && qstrnicmp(piece.constData(), "StreamTitle=", 12) == 0 &&
            !isUtf8(piece.mid(13)))
            out += piece.left(13) + common::decodeText(piece.mid(13)).toUtf8();
        else
            out += piece;
        if (end < text.size())
            out += "';";
        part = end + 2;
    }
    // At most 255 blocks of 16 bytes: a longer title is cut at a character's start.
    constexpr qsizetype kLargest = qsizetype{255} * 16;
    if (out.size() > kLargest) {
        qsizetype cut = kLargest;
        while (cut > 0 && (static_cast<unsigned char>(out.at(cut)) & 0xC0) == 0x80)
            --cut;
        out.truncate(cut);
    }
    const qsizetype blocks = (out.size() + 15) / 16;
    out.resize(blocks * 16, '\0');
    return char(blocks) + out;
}

QByteArray IcyTitleRewriter::feed(const QByteArray& piece) {
    QByteArray out;
    out.reserve(piece.size());
    qsizetype at = 0;
    while (at < piece.size()) {
        if (metaLeft_ > 0) {
            const qsizetype n = std::min<qsizetype>(metaLeft_, piece.size() - at);
            block_ += piece.mid(at, n);
            at += n;
            metaLeft_ -= int(n);
            if (metaLeft_ == 0) {
                out += rewriteIcyBlock(block_);
                block_.clear();
                metaLeft_ = -1;
                audioLeft_ = interval_;
            }
        } else if (audioLeft_ > 0) {
            const qsizetype n = std::min<qsizetype>(audioLeft_, piece.size() - at);
            out += piece.mid(at, n);
            at += n;
            audioLeft_ -= n;
        } else {
            // The length byte: 16 times it bytes of title block follow, none when it is 0.
            const int length = static_cast<unsigned char>(piece.at(at++)) * 16;
            if (length == 0) {
                out += '\0';
                audioLeft_ = interval_;
            } else {
                metaLeft_ = length;
            }
        }
    }
    return out;
}

void decodeIcyTitlesOurWay(GstElement* icyDemuxer) {
    GstPad* pad = gst_element_get_static_pad(icyDemuxer, "sink");
    if (pad == nullptr)
        return;
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &rewriteIcyInput, new IcyInput, [](gpointer data) { delete static_cast<IcyInput*>(data); });
    gst_object_unref(pad);
}

QString decodeTagText(const QByteArray& whole) {
    // Only the start of a huge title can be shown; the rest is not even decoded. The cut
    // falls on the start of a UTF-8 sequence, so valid UTF-8 stays valid.
    constexpr qsizetype kLongestRead = 16 * common::kRemoteTextMaxLength;
    qsizetype cut = std::min(whole.size(), kLongestRead);
    while (cut < whole.size() && cut > 0 &&
           (static_cast<unsigned char>(whole.at(cut)) & 0xC0) == 0x80)
        --cut;
    return common::cleanRemoteText(decodeAll(whole.left(cut)));
}

void cleanTextTagsReaching(GstElement* sink) {
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    if (pad == nullptr)
        return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &cleanTagsForOutput, nullptr,
                      nullptr);
    gst_object_unref(pad);
}

} // namespace platform
