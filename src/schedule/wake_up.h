#pragma once

#include "platform/media_player.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>

namespace schedule {

// A wake-up on the player: the station starts from silence (unmuted) and its volume rises
// to the one the user had, over the fade. A wake-up must never fail silently: when the
// station has not sounded within kSoundDeadlineMs, or its address gives up before, the
// built-in tone plays instead, at that volume, again and again until the user acts (or for
// kToneMaxMs), and toneStarted() says why.
//
// What ends it early, as the sleep timer's fade: the player stopped by anyone (the volume
// is given back), another address opened (the volume is given back), and during the fade
// the volume set by anyone else (the user is awake; theirs stays).
//
// It keeps time by a clock it is given (monotonic milliseconds) and looks at it on tick(),
// which its own timer calls; tests pass a clock of their own and call tick() themselves.
class WakeUp : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    static constexpr qint64 kSoundDeadlineMs = 20000;
    static constexpr qint64 kToneMaxMs = qint64{30} * 60 * 1000;
    static constexpr int kStepMs = 100;
    // A wake-up set when the volume stood at nearly nothing would not be heard.
    static constexpr int kLeastVolume = 20;

    WakeUp(platform::MediaPlayer& player, Clock clock, QObject* parent = nullptr);

    // Starts a wake-up: `playStation` hands the station's address to the player. An empty
    // `tone` path means there is no tone to fall back on.
    void start(const std::function<void()>& playStation, std::chrono::milliseconds fade,
               QString tone);
    // Plays the tone at once, as when the station failed: `why` says what went wrong.
    void startTone(const QString& why, QString tone);
    // Ends it; a fade under way gives the volume back.
    void cancel();
    void tick();

    bool isActive() const { return phase_ != Phase::Idle; }
    bool isFading() const { return phase_ == Phase::Fading; }
    bool playsTone() const { return phase_ == Phase::Tone; }
    int targetVolume() const { return target_; }

Q_SIGNALS:
    // The station sounds: the fade has begun.
    void sounded();
    // The tone plays instead of the station, for the reason given; or, with an empty
    // `tone` path, nothing could be played at all.
    void toneStarted(const QString& why, bool playing);
    void ended();

private:
    enum class Phase { Idle, Connecting, Fading, Tone };
    void followPlayer();
    void switchToTone(const QString& why);
    void playTone();
    template <typename F> void act(F&& what);
    void end(bool giveVolumeBack);

    platform::MediaPlayer& player_;
    Clock clock_;
    QTimer timer_;
    Phase phase_ = Phase::Idle;
    bool acting_ = false; // the player is being worked by this wake-up just now
    int target_ = 50;
    int volumeSet_ = 0;
    qint64 startedAt_ = 0;
    qint64 fadeStart_ = 0;
    qint64 fadeMs_ = 0;
    QString url_;             // the address this wake-up opened
    QString tone_;            // the tone's file
    qint64 toneFirst_ = 0;    // when the tone was first asked for
    qint64 tonePlaying_ = -1; // when the tone last began to sound; -1: not yet
};

} // namespace schedule
