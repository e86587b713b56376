#pragma once

// What the desktop's media widgets are told about the player, and what they may ask of it,
// without any D-Bus: the bus adaptors and the notifier only carry what this decides.

#include "platform/media_player.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace desktop {

// The media-player protocol's playback status for a player state: "Playing" while the
// player connects, buffers, reconnects or plays (it is on its way to sound), "Paused",
// and "Stopped" for everything else (nothing chosen, stopped, ended, failed).
QString playbackStatus(int playState);

// The protocol's volume (0.0 to 1.0) for the player's 0..100, and back (rounded, clamped;
// none for NaN, which is no volume at all).
double volumeToDesktop(int volume);
std::optional<int> volumeFromDesktop(double volume);

// What the desktop's media widgets may ask of the player.
enum class Request { Play, Pause, PlayPause, Stop, Next, Previous };

// What the desktop has asked for and the player has not been told yet. Requests fold into
// it as they come and only the latest wish of each kind survives, so that a burst of them
// (a key held down, a peer flooding the bus) is carried out once, as the last one meant.
struct Wish {
    enum class Playback { None, Play, Pause, Stop };
    int steps = 0;                      // through the favourites; carried out first
    Playback playback = Playback::None; // then this
    std::optional<int> volume;          // 0..100
    bool raise = false;
    bool quit = false;

    bool isEmpty() const {
        return steps == 0 && playback == Playback::None && !volume && !raise && !quit;
    }
};

// `wish` with `request` folded in. playing: whether the player plays, or is on its way to
// (the protocol's "Playing"), before anything of the wish is carried out. A toggle decides
// from what the wish will leave, so N play-pauses in a row end as N single ones would.
Wish fold(Wish wish, Request request, bool playing);

// The slot to play after (step +1) or before (step -1) `current` among the favourites
// that have an address, in slot order, wrapping. `current` is -1 when what plays is not a
// favourite: the first (or, going back, the last) slot with an address is the answer.
// -1 when no slot has an address.
int stepStation(const QStringList& urls, int current, int step);

// The one place where a title from a stream enters what the desktop shows: control
// characters and bidirectional overrides are dropped and the length is capped.
QString cleanedTitle(const QString& remote);

// What the program offers the desktop, as its own controls do it. The program fills these
// in; each is called on the GUI thread. One left empty means the program has no such thing.
struct ProgramHooks {
    std::function<QStringList()> stationNames; // the ten favourites' names, slot order
    std::function<QStringList()> stationUrls;  // their addresses, slot order
    std::function<void(int slot)> playStation; // as the tray's station entry for the slot
    // The name of a station that is not a favourite (the start-up favourite); may be empty.
    std::function<QString(const QString& url)> otherStationName;
    std::function<void()> raise;        // as the tray's "Open"
    std::function<void()> quit;         // as the tray's "Exit"
    std::function<bool()> hiddenInTray; // the window is in the tray, not on screen
    // A line on what the program itself did to what plays (an alarm, a timed recording),
    // shown beside the track (xesam:comment); empty for none.
    std::function<QString()> note;
};

// The player as the desktop sees it. It follows the player's changed() and reports what
// changed, by the protocol's property names; its operations are the player's own.
class NowPlaying : public QObject {
    Q_OBJECT
public:
    // artUrl: a file:// address of the program's icon, or empty.
    NowPlaying(platform::MediaPlayer& player, ProgramHooks hooks, QString artUrl,
               QObject* parent = nullptr);

    QString playbackStatus() const { return status_; }
    // mpris:trackid (an object path), xesam:title, xesam:artist (a list), xesam:url,
    // mpris:artUrl and xesam:comment (the program's note); only the track id when nothing has
    // been chosen.
    QVariantMap metadata() const { return metadata_; }
    double volume() const { return volume_; }
    // The station playing now: its favourite's name, or empty when it is not a favourite.
    QString stationName() const { return station_; }
    // The cleaned now-playing title, or empty.
    QString title() const { return title_; }

    // What a request from the bus does: it is folded into the wish (see Wish) and costs no
    // more than that; the wish is carried out at once when the player was last told
    // something at least kRequestGapMs ago, else that long after. A volume of NaN is no
    // volume and is ignored.
    static constexpr int kRequestGapMs = 200;
    void ask(Request request);
    void askVolume(double volume);
    void askRaise();
    void askQuit();
    const Wish& wish() const { return wish_; }

    // The operations themselves, carried out at once.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void setVolume(double volume);
    void raise();
    void quit();
    bool hiddenInTray() const;

    // Reads the player again and reports what differs from the last reading.
    void refresh();

Q_SIGNALS:
    // The Player interface's properties that changed, with their new values.
    void propertiesChanged(const QVariantMap& changed);
    // The stream announced a new, non-empty title (after cleaning) for `station`.
    void titleChanged(const QString& title, const QString& station);

private:
    QStringList slotUrls() const;
    int currentSlot() const;
    // Plays the favourite `steps` places on (back, when negative), as that many single
    // steps would, going round the favourites at most once.
    void step(int steps);
    void scheduleWish();
    void carryOutWish();

    platform::MediaPlayer& player_;
    ProgramHooks hooks_;
    QString artUrl_;
    QString status_;
    QVariantMap metadata_;
    double volume_ = -1;
    QString url_;
    QString station_;
    QString title_;
    QString note_;
    int lastSlot_ = -1;  // the slot last played from here, to tell apart equal addresses
    unsigned track_ = 0; // bumped for every new address: the track id changes with it
    Wish wish_;
    QTimer wishTimer_;
    QElapsedTimer sinceWish_; // since a wish was last carried out
};

} // namespace desktop
