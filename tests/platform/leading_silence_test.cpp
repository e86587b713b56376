// GStreamer first: Qt's keyword macros must not meet GLib's headers.
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include "platform/gst/leading_silence.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr GstClockTime frame = 1152 * GST_SECOND / 44100; // one decoded MP3 frame

struct Given {
    // For each buffer the sink was given, as the character '0' + n: its frame's number in
    // its stream, and the frame whose time it plays at.
    std::string frames, running;
};

void onHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, Given* given) {
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    given->frames += char('0' + pts / frame);
    given->running +=
        char('0' + gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts) / frame);
    gst_event_unref(event);
}

// Pushes `frames` ('s' a frame of digital silence, 'a' one of audio, '|' a new stream, as
// after a reconnect) into a sink whose pad skips leading silence. Given frames are named
// by their number in their stream.
Given feed(GstAudioFormat format, const std::string& frames) {
    gst_init(nullptr, nullptr);
    Given given;
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, "async", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(&onHandoff), &given);
    platform::skipLeadingSilence(sink);
    gst_element_set_state(sink, GST_STATE_PLAYING);
    GstPad* src = gst_pad_new("src", GST_PAD_SRC);
    gst_pad_set_active(src, TRUE);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(src, sinkPad);
    GstAudioInfo info;
    gst_audio_info_set_format(&info, format, 44100, 2, nullptr);
    GstClockTime pts = 0;
    for (const char kind : "|" + frames) {
        if (kind == '|') {
            gst_pad_push_event(src, gst_event_new_stream_start("stream"));
            GstCaps* caps = gst_audio_info_to_caps(&info);
            gst_pad_push_event(src, gst_event_new_caps(caps));
            gst_caps_unref(caps);
            GstSegment segment;
            gst_segment_init(&segment, GST_FORMAT_TIME);
            gst_pad_push_event(src, gst_event_new_segment(&segment));
            pts = 0;
            continue;
        }
        GstBuffer* buffer =
            gst_buffer_new_allocate(nullptr, 1152 * GST_AUDIO_INFO_BPF(&info), nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        gst_audio_format_info_fill_silence(info.finfo, map.data, map.size);
        map.data[0] ^= 0x40 * (kind == 'a');
        gst_buffer_unmap(buffer, &map);
        GST_BUFFER_PTS(buffer) = pts;
        GST_BUFFER_DURATION(buffer) = frame;
        pts += frame;
        EXPECT_EQ(gst_pad_push(src, buffer), GST_FLOW_OK);
    }
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sinkPad);
    gst_object_unref(src);
    gst_object_unref(sink);
    return given;
}

TEST(LeadingSilence, EachStreamStartsAtItsFirstSoundWhichPlaysAtOnce) {
    const int limit = int(platform::maxLeadingSilenceMs * GST_MSECOND / frame); // frames
    const std::string longSilence(std::size_t(limit) + 2, 's');
    const struct {
        const char* what;
        GstAudioFormat format;
        std::string frames, given, running;
    } cases[] = {
        {"an MP3 decoder's first frame", GST_AUDIO_FORMAT_F32, "ssaasa", "2345", "0123"},
        {"16-bit samples", GST_AUDIO_FORMAT_S16, "saa", "12", "01"},
        {"unsigned samples, whose silence is not zero", GST_AUDIO_FORMAT_U8, "sa", "1", "0"},
        {"a stream that starts with sound", GST_AUDIO_FORMAT_S16, "asa", "012", "012"},
        {"each new stream, after a reconnect", GST_AUDIO_FORMAT_S16, "saa|sa", "121", "010"},
        {"silence longer than is ever skipped", GST_AUDIO_FORMAT_S16, longSilence + "a",
         std::string{char('0' + limit), char('1' + limit), char('2' + limit)}, "012"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Given given = feed(c.format, c.frames);
        EXPECT_EQ(given.frames, c.given);
        EXPECT_EQ(given.running, c.running);
    }
}

} // namespace
