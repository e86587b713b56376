#pragma once

#include "platform/media_player.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace platform {

// The program's media player: a stand-in that makes the real player only when it is
// first asked to do something (an address, play, pause or stop). Until then it answers
// for the real one: no address, state Undefined, no status, and it keeps mute and volume
// (50 at creation), which the real player takes over when it is made. So a start-up that
// plays nothing never loads GStreamer and its libraries.
//
// If the real player cannot be made, the stand-in stays in state Ready with the reason in
// status() and ignores what it is asked, as a player does with an address it cannot open.
//
// prepare() is the one way to make the real player ahead of use: the loader runs on a
// thread of its own, the real player is then made on this one (cheap once its code is
// loaded) and asked to prepare in turn. A loader that fails says nothing: the first use
// tries again and says why.
class LazyMediaPlayer final : public MediaPlayer,
                              private MediaPlayer::Controls,
                              private MediaPlayer::Settings {
    Q_OBJECT
public:
    // Makes the real player, or returns null and says why in *error. The program's maker
    // loads the korvant_gst module: common::moduleMaker<GstModule>(folder, audioSink).
    using Maker = std::function<std::unique_ptr<MediaPlayer>(QString* error)>;
    // Loads what the maker needs (the module's library) and makes nothing; true when
    // loaded. Runs on a thread of its own. The program's: common::moduleLoader<GstModule>.
    using Loader = std::function<bool()>;

    explicit LazyMediaPlayer(Maker make, Loader load = {}, QObject* parent = nullptr);
    ~LazyMediaPlayer() override;

    // True once the real player exists.
    bool isLoaded() const { return real_ != nullptr; }

    QString URL() const override;
    void setURL(const QString& url) override;
    int playState() const override;
    QString status() const override;
    QString title() const override;
    // Recording needs a stream, so these never make the real player.
    void startRecording(const RecordingRequest& request) override;
    void stopRecording() override;
    Recording recording() const override;
    // Kept until the real player is made, then handed to it; never makes it.
    void setLevelling(bool on, const QString& gainsFile) override;
    Loudness loudness() const override;
    MediaPlayer::Controls& controls() override { return *this; }
    MediaPlayer::Settings& settings() override { return *this; }
    // Without a loader, nothing is done before first use.
    void prepare(const QString& address) override;

private:
    void play() override;
    void stop() override;
    void pause() override;
    bool mute() const override;
    void setMute(bool mute) override;
    int volume() const override;
    void setVolume(int volume) override;

    // The real player, made on first use; null when it could not be made.
    MediaPlayer* real();

    void loaded();

    Maker make_;
    Loader load_;
    std::unique_ptr<QThread> loader_; // while the loader runs
    std::atomic<bool> loadedOk_{false};
    QString prepareAddress_; // the last prepare()'s, handed on once loaded
    std::unique_ptr<MediaPlayer> real_;
    bool tried_ = false;
    QString url_;
    QString failure_;
    bool mute_ = false;
    int volume_ = 50;
    bool levelling_ = false;
    QString gainsFile_;
};

} // namespace platform
