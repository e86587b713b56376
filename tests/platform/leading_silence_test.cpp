// GStreamer first: Qt's keyword macros must not meet GLib's headers.
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include "platform/gst/leading_silence.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One decoded MP3 frame: 1152 samples at 44.1 kHz.
constexpr GstClockTime frame = 1152 * GST_SECOND / 44100;

// A stream of frames pushed by hand into a sink whose pad skips leading silence; what the
// sink was given, with each buffer's running time.
class SinkFed {
public:
    explicit SinkFed(GstAudioFormat format) : format_(format) {
        gst_init(nullptr, nullptr);
        sink_ = gst_element_factory_make("fakesink", nullptr);
        g_object_set(sink_, "sync", FALSE, "async", FALSE, "signal-handoffs", TRUE, nullptr);
        g_signal_connect(sink_, "handoff", G_CALLBACK(&SinkFed::onHandoff), this);
        platform::skipLeadingSilence(sink_);
        gst_element_set_state(sink_, GST_STATE_PLAYING);
        src_ = gst_pad_new("src", GST_PAD_SRC);
        gst_pad_set_active(src_, TRUE);
        GstPad* sinkPad = gst_element_get_static_pad(sink_, "sink");
        gst_pad_link(src_, sinkPad);
        gst_object_unref(sinkPad);
    }
    ~SinkFed() {
        gst_element_set_state(sink_, GST_STATE_NULL);
        gst_object_unref(src_);
        gst_object_unref(sink_);
    }

    void startStream() {
        gst_pad_push_event(src_, gst_event_new_stream_start("stream"));
        GstAudioInfo info;
        gst_audio_info_set_format(&info, format_, 44100, 2, nullptr);
        GstCaps* caps = gst_audio_info_to_caps(&info);
        gst_pad_push_event(src_, gst_event_new_caps(caps));
        gst_caps_unref(caps);
        GstSegment segment;
        gst_segment_init(&segment, GST_FORMAT_TIME);
        gst_pad_push_event(src_, gst_event_new_segment(&segment));
        pts_ = 0;
    }

    // 's' a frame of digital silence, 'a' one of audio (its first sample not silent).
    void push(const std::string& frames) {
        const GstAudioFormatInfo* info = gst_audio_format_get_info(format_);
        const gsize size = 1152 * 2 * gsize(GST_AUDIO_FORMAT_INFO_WIDTH(info) / 8);
        for (char kind : frames) {
            GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
            GstMapInfo map;
            gst_buffer_map(buffer, &map, GST_MAP_WRITE);
            gst_audio_format_info_fill_silence(info, map.data, map.size);
            if (kind == 'a')
                map.data[0] ^= 0x40;
            gst_buffer_unmap(buffer, &map);
            GST_BUFFER_PTS(buffer) = pts_;
            GST_BUFFER_DURATION(buffer) = frame;
            pts_ += frame;
            ASSERT_EQ(gst_pad_push(src_, buffer), GST_FLOW_OK);
        }
    }

    struct Given {
        GstClockTime pts;
        GstClockTime running;
    };
    std::vector<Given> given;

private:
    static void onHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data) {
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        static_cast<SinkFed*>(data)->given.push_back(
            {pts, gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts)});
        gst_event_unref(event);
    }

    GstAudioFormat format_;
    GstElement* sink_ = nullptr;
    GstPad* src_ = nullptr;
    GstClockTime pts_ = 0;
};

struct Case {
    const char* what;
    GstAudioFormat format;
    std::string frames;
    int firstGiven; // index in `frames` of the first frame the sink is given
};

TEST(LeadingSilence, EachStreamStartsAtItsFirstSoundWhichPlaysAtOnce) {
    const int limit = int(platform::maxLeadingSilenceMs * GST_MSECOND / frame);
    const Case cases[] = {
        {"the undecodable first frame of an MP3 stream", GST_AUDIO_FORMAT_F32, "ssaasa", 2},
        {"in 16-bit samples", GST_AUDIO_FORMAT_S16, "saa", 1},
        {"unsigned samples, whose silence is not zero", GST_AUDIO_FORMAT_U8, "sa", 1},
        {"a stream that starts with sound", GST_AUDIO_FORMAT_S16, "asa", 0},
        {"silence longer than is ever skipped", GST_AUDIO_FORMAT_S16,
         std::string(std::size_t(limit) + 2, 's') + "a", limit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SinkFed fed(c.format);
        fed.startStream();
        fed.push(c.frames);
        ASSERT_EQ(fed.given.size(), c.frames.size() - std::size_t(c.firstGiven));
        EXPECT_EQ(fed.given.front().pts, GstClockTime(c.firstGiven) * frame);
        for (std::size_t i = 0; i < fed.given.size(); ++i)
            EXPECT_EQ(fed.given[i].running, GstClockTime(i) * frame) << "buffer " << i;
    }
}

TEST(LeadingSilence, ANewStreamOnTheSamePadIsTrimmedAgain) {
    SinkFed fed(GST_AUDIO_FORMAT_S16);
    fed.startStream();
    fed.push("saa");
    fed.startStream(); // a reconnect: a new stream, and its decoder's silent first frame
    fed.push("sa");
    ASSERT_EQ(fed.given.size(), 3u);
    EXPECT_EQ(fed.given[2].pts, frame);
    EXPECT_EQ(fed.given[2].running, 0u);
}

} // namespace
