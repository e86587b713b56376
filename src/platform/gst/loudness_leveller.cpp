// GStreamer first: Qt's keyword macros must not meet GLib's headers.
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include "platform/gst/loudness_leveller.h"

#include <cmath>

namespace platform {

namespace {

// A station is learned once this much of it has been heard above the gate.
constexpr double kLearnedAfterSeconds = 5.0;

double linear(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace

// The streaming thread's side: the probe on the filter's input, its caps and buffers.
struct LevellingProbe {
    static GstPadProbeReturn onProbe(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
        auto* levelling = static_cast<StationLevelling*>(self);
        if ((info->type & GST_PAD_PROBE_TYPE_BUFFER) != 0) {
            onBuffer(*levelling, GST_ELEMENT_CAST(GST_PAD_PARENT(pad)),
                     GST_PAD_PROBE_INFO_BUFFER(info));
        } else if (GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                   event != nullptr && GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            onCaps(*levelling, caps);
        }
        return GST_PAD_PROBE_OK;
    }

    static void onCaps(StationLevelling& l, GstCaps* caps) {
        GstAudioInfo info;
        const std::lock_guard lock(l.mutex_);
        l.meter_.reset();
        l.format_ = GST_AUDIO_FORMAT_UNKNOWN;
        if (caps == nullptr || !gst_audio_info_from_caps(&info, caps) ||
            GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED ||
            GST_AUDIO_INFO_RATE(&info) <= 0 || GST_AUDIO_INFO_CHANNELS(&info) <= 0)
            return;
        const GstAudioFormat format = GST_AUDIO_INFO_FORMAT(&info);
        // The formats decoders give, in this machine's byte order; any other is not measured
        // and keeps its gain.
        if (format != GST_AUDIO_FORMAT_S16 && format != GST_AUDIO_FORMAT_S32 &&
            format != GST_AUDIO_FORMAT_F32 && format != GST_AUDIO_FORMAT_F64)
            return;
        l.format_ = format;
        l.rate_ = GST_AUDIO_INFO_RATE(&info);
        l.channels_ = GST_AUDIO_INFO_CHANNELS(&info);
        l.meter_.emplace(l.rate_, l.channels_);
    }

    static void onBuffer(StationLevelling& l, GstElement* volume, GstBuffer* buffer) {
        const std::lock_guard lock(l.mutex_);
        double wanted = 1.0;
        if (!l.bypass_ && l.meter_) {
            GstMapInfo map;
            if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
                return;
            const int width =
                GST_AUDIO_FORMAT_INFO_WIDTH(gst_audio_format_get_info(GstAudioFormat(l.format_)));
            const std::size_t frames =
                map.size / (std::size_t(width / 8) * std::size_t(l.channels_));
            double peak = 0;
            switch (l.format_) {
            case GST_AUDIO_FORMAT_S16:
                peak = l.meter_->add(reinterpret_cast<const std::int16_t*>(map.data), frames);
                break;
            case GST_AUDIO_FORMAT_S32:
                peak = l.meter_->add(reinterpret_cast<const std::int32_t*>(map.data), frames);
                break;
            case GST_AUDIO_FORMAT_F32:
                peak = l.meter_->add(reinterpret_cast<const float*>(map.data), frames);
                break;
            default:
                peak = l.meter_->add(reinterpret_cast<const double*>(map.data), frames);
                break;
            }
            gst_buffer_unmap(buffer, &map);
            wanted = linear(l.steering_.advance(double(frames) / l.rate_, l.meter_->gated(),
                                                l.meter_->momentary(), peak));
        } else if (!l.bypass_) {
            wanted = l.applied_;
        }
        if (std::fabs(wanted - l.applied_) > 1e-6 || (l.bypass_ && l.applied_ != 1.0)) {
            l.applied_ = wanted;
            g_object_set(volume, "volume", l.applied_, nullptr);
        }
    }
};

StationLevelling::StationLevelling(std::function<void()> changed) : changed_(std::move(changed)) {
    poll_.setInterval(1000);
    QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
}

StationLevelling::~StationLevelling() {
    rememberHeard();
}

void StationLevelling::setEnabled(bool on, const QString& gainsFile) {
    gains_.setPath(gainsFile);
    enabled_ = on;
    bypass_ = !on;
    if (!on && filtering_) {
        filtering_ = false;
        poll_.stop();
        poll();
    }
}

GstElement* StationLevelling::filterFor(const QString& address) {
    if (address != address_) {
        rememberHeard();
        address_ = address;
        const std::lock_guard lock(mutex_);
        steering_ = {};
        steering_.gainDb = std::clamp(gains_.gainFor(address).value_or(0.0),
                                      LevelSteering::kMaxCutDb, LevelSteering::kMaxBoostDb);
    }
    filtering_ = enabled_;
    if (!enabled_) {
        poll_.stop();
        return nullptr;
    }
    GstElement* volume = gst_element_factory_make("volume", "korvant-leveller");
    if (volume == nullptr)
        return nullptr;
    {
        const std::lock_guard lock(mutex_);
        meter_.reset(); // made again from the caps of this load
        format_ = GST_AUDIO_FORMAT_UNKNOWN;
        applied_ = linear(steering_.gainDb);
        g_object_set(volume, "volume", applied_, nullptr);
    }
    GstPad* sink = gst_element_get_static_pad(volume, "sink");
    gst_pad_add_probe(
        sink, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        &LevellingProbe::onProbe, this, nullptr);
    gst_object_unref(sink);
    poll_.start();
    return volume;
}

MediaPlayer::Loudness StationLevelling::reading() const {
    MediaPlayer::Loudness now;
    now.levelling = filtering_;
    if (!filtering_)
        return now;
    const std::lock_guard lock(mutex_);
    now.gainDb = steering_.gainDb;
    if (meter_)
        now.lufs = meter_->gated();
    return now;
}

void StationLevelling::rememberHeard() {
    double gain = 0;
    {
        const std::lock_guard lock(mutex_);
        if (address_.isEmpty() || !meter_ || meter_->audibleSeconds() < kLearnedAfterSeconds)
            return;
        gain = steering_.gainDb;
    }
    // A save that fails keeps the earlier gains; levelling goes on from what was heard.
    gains_.remember(address_, gain);
}

void StationLevelling::poll() {
    const MediaPlayer::Loudness now = reading();
    const auto tenths = [](double v) { return std::lround(v * 10); };
    if (now.levelling == shown_.levelling && now.lufs.has_value() == shown_.lufs.has_value() &&
        tenths(now.lufs.value_or(0)) == tenths(shown_.lufs.value_or(0)) &&
        tenths(now.gainDb) == tenths(shown_.gainDb))
        return;
    shown_ = now;
    changed_();
}

} // namespace platform
