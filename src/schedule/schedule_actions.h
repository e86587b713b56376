#pragma once

#include "platform/media_player.h"
#include "schedule/schedule_entry.h"
#include "schedule/wake_up.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace schedule {

// What the schedule does to the player, through the program's own ways of doing it: a
// favourite plays as its tray entry plays it, a recording is asked for as the record button
// asks. Each action tells what it did (notice()) and leaves a line for the desktop's media
// widgets (note()) while it still describes what plays.
class ScheduleActions : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(int slot)> playSlot; // as the tray's station entry for the slot
        std::function<QString(int slot)> slotName;
        std::function<QString(int slot)> slotUrl;
        // What the record button would record now (folder, station name, file per title).
        std::function<platform::MediaPlayer::RecordingRequest()> recordingRequest;
        // The built-in tone's file, or empty with the reason.
        std::function<QString(QString* why)> toneFile;
    };

    ScheduleActions(platform::MediaPlayer& player, Hooks hooks, WakeUp::Clock clock,
                    QObject* parent = nullptr);

    void wake(int slot, std::chrono::milliseconds fade);
    void record(int slot, std::chrono::milliseconds length);
    void stop();
    // Carries out an entry's action.
    void carryOut(const Entry& entry);

    // What the schedule last did, while it still describes what plays; empty otherwise.
    QString note() const { return note_; }
    WakeUp& wakeUp() { return wakeUp_; }
    // A timed recording is under way (its length counts from the station's first sound).
    bool isRecording() const { return recordingSeen_; }

Q_SIGNALS:
    // A short summary and a sentence for a desktop notification.
    void notice(const QString& summary, const QString& body);
    void noteChanged();

private:
    // Tells what was done; a non-empty `note` becomes note() for the address playing now
    // (`stopped`: it says the schedule stopped it, and lasts until something plays).
    void tell(const QString& summary, const QString& body, const QString& note,
              bool stopped = false);
    void followPlayer();
    void endRecording();
    QString name(int slot) const;

    platform::MediaPlayer& player_;
    Hooks hooks_;
    WakeUp wakeUp_;
    QString waking_; // the station of the wake-up under way
    QString note_;
    QString noteUrl_;         // the address the note speaks of
    bool noteOnStop_ = false; // the note says the schedule stopped the player
    QTimer recordingUntil_;
    QString recording_;             // the station being recorded
    QString recordingUrl_;          // its address
    bool recordingStarted_ = false; // this recording started the station
    bool ownRecording_ = false;     // and the recording itself (not the user's)
    bool recordingSeen_ = false;    // a timed recording is under way and the player records
    int recordingLength_ = 0;       // ms, from the first sound
};

} // namespace schedule
