// GStreamer first: Qt's keyword macros must not meet GLib's headers.
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include "platform/gst/leading_silence.h"

namespace platform {

namespace {

struct LeadingSilence {
    bool armed = false; // at the start of a stream, before its first sound
    GstClockTime dropped = 0;
    int bytesPerSample = 0; // 0 when the format is not raw audio
    guint8 silence[8] = {};

    void onCaps(GstCaps* caps) {
        GstAudioInfo info;
        bytesPerSample = 0;
        if (caps == nullptr || !gst_audio_info_from_caps(&info, caps))
            return;
        const GstAudioFormatInfo* format = info.finfo;
        const int width = GST_AUDIO_FORMAT_INFO_WIDTH(format) / 8;
        if (width <= 0 || width > int(sizeof silence))
            return;
        gst_audio_format_info_fill_silence(format, silence, gsize(width));
        bytesPerSample = width;
    }

    bool silent(GstBuffer* buffer) const {
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return false;
        bool quiet = map.size > 0;
        for (gsize i = 0; quiet && i < map.size; ++i)
            quiet = map.data[i] == silence[i % gsize(bytesPerSample)];
        gst_buffer_unmap(buffer, &map);
        return quiet;
    }

    // Moves the stream's time so that the buffer starting at `pts` plays at once, rather
    // than after the silence dropped before it.
    static void startAt(GstPad* pad, GstClockTime pts) {
        GstEvent* current = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        if (current == nullptr)
            return;
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(current, &segment);
        const guint64 running = GST_CLOCK_TIME_IS_VALID(pts)
                                    ? gst_segment_to_running_time(segment, GST_FORMAT_TIME, pts)
                                    : GST_CLOCK_TIME_NONE;
        if (segment->format == GST_FORMAT_TIME && segment->rate > 0 &&
            GST_CLOCK_TIME_IS_VALID(running) && running > 0) {
            GstSegment moved;
            gst_segment_copy_into(segment, &moved);
            if (gst_segment_offset_running_time(&moved, GST_FORMAT_TIME, -gint64(running))) {
                GstEvent* event = gst_event_new_segment(&moved);
                gst_event_set_seqnum(event, gst_event_get_seqnum(current));
                gst_pad_send_event(pad, event);
            }
        }
        gst_event_unref(current);
    }

    static GstPadProbeReturn onProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<LeadingSilence*>(data);
        if ((info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) != 0) {
            GstEvent* event = gst_pad_probe_info_get_event(info);
            switch (GST_EVENT_TYPE(event)) {
            case GST_EVENT_STREAM_START:
            case GST_EVENT_FLUSH_STOP:
                self->armed = true;
                self->dropped = 0;
                break;
            case GST_EVENT_CAPS: {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                self->onCaps(caps);
                break;
            }
            default:
                break;
            }
            return GST_PAD_PROBE_OK;
        }
        GstBuffer* buffer = gst_pad_probe_info_get_buffer(info);
        if (!self->armed || buffer == nullptr)
            return GST_PAD_PROBE_OK;
        const GstClockTime duration = GST_BUFFER_DURATION(buffer);
        if (self->bytesPerSample > 0 && GST_CLOCK_TIME_IS_VALID(duration) &&
            self->dropped + duration <= maxLeadingSilenceMs * GST_MSECOND && self->silent(buffer)) {
            self->dropped += duration;
            return GST_PAD_PROBE_DROP;
        }
        self->armed = false;
        if (self->dropped > 0)
            startAt(pad, GST_BUFFER_PTS(buffer));
        return GST_PAD_PROBE_OK;
    }
};

} // namespace

void skipLeadingSilence(GstElement* sink) {
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    if (pad == nullptr)
        return;
    gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &LeadingSilence::onProbe, new LeadingSilence,
        [](gpointer data) { delete static_cast<LeadingSilence*>(data); });
    gst_object_unref(pad);
}

} // namespace platform
