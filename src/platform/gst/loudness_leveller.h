#pragma once

#include "platform/gst/learned_gains.h"
#include "platform/gst/loudness_meter.h"
#include "platform/media_player.h"

#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

struct _GstElement;

namespace platform {

// Loudness levelling in the pipeline: a `volume` element that playbin puts where the
// decoded sound passes (its audio-filter), with a probe on its input that measures each
// buffer (LoudnessMeter) and sets the gain for it (LevelSteering), on the streaming
// thread. The element sits after the decoder, so a recording (taken from the stream as it
// came, before decoding) is never levelled; the user's volume and mute act after it, on
// the sound server's stream, and stay the user's own.
//
// Off, no element is put in the pipeline at all, so the sound is exactly as without
// levelling; turned off while a levelled stream plays, the element is set to unity, which
// `volume` passes through untouched, and leaves the pipeline at the next start. Turned on,
// it takes effect at the next start of a stream.
//
// The gain each address settles on is remembered (LearnedGains) when the player moves to
// another address and when it ends, and a remembered address starts at it.
class StationLevelling {
public:
    // changed: called on the GUI thread when the figures shown have moved (at most once a
    // second while a levelled stream plays).
    explicit StationLevelling(std::function<void()> changed);
    ~StationLevelling();
    StationLevelling(const StationLevelling&) = delete;
    StationLevelling& operator=(const StationLevelling&) = delete;

    void setEnabled(bool on, const QString& gainsFile);
    // Before each load of the pipeline (which is in NULL): the filter for it, or null when
    // levelling is off. A new address first has the last one's gain remembered.
    _GstElement* filterFor(const QString& address);
    MediaPlayer::Loudness reading() const;

private:
    friend struct LevellingProbe; // the streaming thread's side, with GStreamer's types
    void rememberHeard();
    void poll();

    std::function<void()> changed_;
    LearnedGains gains_;
    bool enabled_ = false;
    bool filtering_ = false; // the stream now playing passes a filter
    QString address_;        // the address of the last filter
    QTimer poll_;
    MediaPlayer::Loudness shown_;

    // Shared with the streaming thread.
    mutable std::mutex mutex_;
    std::optional<LoudnessMeter> meter_;
    LevelSteering steering_;
    int format_ = 0; // GstAudioFormat of the stream's caps; 0 (unknown) is not measured
    int rate_ = 0;
    int channels_ = 0;
    double applied_ = 1.0; // the linear gain the element has
    std::atomic<bool> bypass_{false};
};

} // namespace platform
