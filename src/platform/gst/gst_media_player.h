#pragma once

#include "platform/gst/connection_supervisor.h"
#include "platform/gst/loudness_leveller.h"
#include "platform/gst/playbin_pipeline.h"
#include "platform/gst/player_reducer.h"
#include "platform/gst/playlist_resolver.h"
#include "platform/gst/stream_recorder.h"
#include "platform/gst/tls_trust.h"
#include "platform/media_player.h"

#include <QStringList>
#include <deque>

namespace platform {

// The media player over a GStreamer playbin, audio only.
//
// GStreamer is initialised at the first address, never at construction, so a program that
// plays nothing at start-up does not pay for it. All pipeline messages are handled on the
// thread that owns the object (the GUI thread); nothing here waits for the network.
// Playlist addresses are read with caps on header and body bytes and one deadline, and
// their entries tried in order until one plays. One address, whatever it leads to, either
// starts playing or ends with its reason within resolveBudgetMs.
//
// Every decision is reducePlayer's (player_reducer.h). The user's calls and the reports of
// the pipeline, the playlist resolver and the connection supervisor are all events, and
// take one road: each is queued, decided whole, and its actions carried out before the
// next is taken, so a report that a part makes while carrying out an action (a pipeline
// that refuses to start, say) never re-enters a decision under way. changed() is emitted
// once the queue is empty, when what the player shows has changed.
class GstMediaPlayer final : public MediaPlayer,
                             private MediaPlayer::Controls,
                             private MediaPlayer::Settings {
    Q_OBJECT
public:
    using Phase = PlayerPhase;

    // audioSinkDescription: a gst-launch description of the audio output (a bin is made
    // of it); empty means the desktop's default output.
    explicit GstMediaPlayer(QString audioSinkDescription = {}, QObject* parent = nullptr);
    static constexpr int resolveBudgetMs = platform::resolveBudgetMs;
    ~GstMediaPlayer() override;

    // For tests against a private server: HTTPS streams trust only the certificates in this
    // PEM file instead of the system's authorities. Takes effect only before the first
    // address is played; the program never calls it.
    void trustOnlyCertificatesIn(const QString& pemFile);

    // The element factories of the decoders in the pipeline now (empty before the first
    // address, or while nothing is decoded): which code turns the stream into sound.
    QStringList decoders() const { return pipeline_.decoders(); }

    Phase phase() const { return state_.phase; }
    QString URL() const override { return state_.url; }
    void setURL(const QString& url) override;
    int playState() const override { return playStateOf(state_.phase); }
    QString status() const override { return statusOf(state_); }
    QString title() const override { return state_.title; }
    MediaPlayer::Controls& controls() override { return *this; }
    MediaPlayer::Settings& settings() override { return *this; }
    // Makes the pipeline on a thread of its own (see PlaybinPipeline::prepareInBackground).
    void prepare(const QString& address) override;
    void startRecording(const RecordingRequest& request) override;
    void stopRecording() override;
    Recording recording() const override { return recorder_.state(); }
    void setLevelling(bool on, const QString& gainsFile) override;
    Loudness loudness() const override { return levelling_.reading(); }

private:
    void play() override;
    void stop() override;
    void pause() override;
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    int volume() const override { return volume_; }
    void setVolume(int volume) override;

    // The one road of every event: queued, then decided and carried out in turn.
    void post(PlayerEvent event);
    void carryOut(const PlayerAction& action);
    void loadEntry(const StreamEntry& entry);
    // changed() now, or once the events under way are done.
    void announce();

    PlayerState state_;
    std::deque<PlayerEvent> queue_;
    bool deciding_ = false;
    bool announcePending_ = false;
    bool closing_ = false;
    bool mute_ = false;
    int volume_ = 50;
    TlsTrust trust_;
    // Before the pipeline: its filter's probe refers to it until the pipeline is gone.
    StationLevelling levelling_{[this] { announce(); }};
    PlaybinPipeline pipeline_;
    PlaylistResolver resolver_;
    ConnectionSupervisor supervisor_;
    // Last: its writer is closed before the pipeline (stopped by then) lets go of it.
    StreamRecorder recorder_;
};

} // namespace platform
