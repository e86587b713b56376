/*
 * Translates the media player's state into what the desktop's media-player protocol shows, and
 * desktop requests back into player operations. refresh reads the status, volume, address, title
 * and the program's note, and compares them with the last reading. It emits propertiesChanged
 * under the protocol's names for whatever differs, and titleChanged for a new, non-empty title.
 * Bus requests are folded into one pending Wish and carried out from a single-shot timer, at most
 * once per kRequestGapMs. Moving between stations goes through stepStation over the favourites'
 * addresses that ProgramHooks supplies.
 */
#include "desktop/now_playing.h"

#include "common/remote_text.h"

#include <QDBusObjectPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace desktop {

namespace {

// The length cap passed to cleanRemoteText for titles and the program's note.
constexpr int kMaxTitleLength = 256;
// The protocol's reserved track id for "no current track", used while no address is set.
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

} // namespace

QString playbackStatus(int playState) {
    switch (playState) {
    case platform::psPlaying:
    case platform::psBuffering:
    case platform::psWaiting:
    case platform::psTransitioning:
    case platform::psReconnecting:
    case platform::psScanForward:
    case platform::psScanReverse:
        return QStringLiteral("Playing");
    case platform::psPaused:
        return QStringLiteral("Paused");
    default:
        return QStringLiteral("Stopped");
    }
}

double volumeToDesktop(int volume) {
    // Out-of-range values are clamped first: 150 gives 1.0 and -5 gives 0.0.
    return std::clamp(volume, 0, 100) / 100.0;
}

std::optional<int> volumeFromDesktop(double volume) {
    if (std::isnan(volume))
        return std::nullopt;
    // For example, 0.456 becomes 45.6 and rounds to 46, while 2.0 is clamped to 1.0 and gives 100.
    return static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0));
}

Wish fold(Wish wish, Request request, bool playing) {
    using Playback = Wish::Playback;
    // Whether the player will play once the wish so far is carried out: a step plays.
    const bool willPlay = wish.playback == Playback::Play ||
                          (wish.playback == Playback::None && (wish.steps != 0 || playing));
    // However many steps are asked for, the favourites are gone round at most once; the
    // count is only kept from running away.
    constexpr int kMaxSteps = 1 << 20;
    switch (request) {
    case Request::Play:
        wish.playback = Playback::Play;
        break;
    case Request::Pause:
        // A pause that would find nothing playing is dropped, so a pending Stop or None stays as
        // it was.
        if (willPlay)
            wish.playback = Playback::Pause;
        break;
    case Request::PlayPause:
        // Two play-pauses on a stopped player: the first sees willPlay false and gives Play, the
        // second sees Play and gives Pause, just as two single toggles would.
        wish.playback = willPlay ? Playback::Pause : Playback::Play;
        break;
    case Request::Stop:
        wish.playback = Playback::Stop;
        break;
    case Request::Next:
    case Request::Previous:
        // Because willPlay counts pending steps as playing, Next followed by PlayPause ends as a
        // step and then a Pause.
        wish.steps =
            std::clamp(wish.steps + (request == Request::Next ? 1 : -1), -kMaxSteps, kMaxSteps);
        wish.playback = Playback::None; // the station it lands on plays
        break;
    }
    return wish;
}

int stepStation(const QStringList& urls, int current, int step) {
    const int n = static_cast<int>(urls.size());
    if (n == 0)
        return -1;
    int at = current;
    // For example, with 4 slots and current -1, a step of +1 starts from -1 and lands on 0, while
    // a step of -1 starts from 4 and lands on 3.
    if (at < 0 || at >= n)
        at = step > 0 ? -1 : n; // so that the first step lands on the first or last slot
    // At most n moves are tried, so a list whose addresses are all blank ends with -1 instead of
    // looping forever.
    for (int i = 0; i < n; ++i) {
        // The double modulo keeps the result in 0..n-1 for negative sums: (0 - 1) % 4 is -1, and
        // adding 4 then taking % 4 gives 3.
        at = ((at + step) % n + n) % n;
        if (!urls[at].trimmed().isEmpty())
            return at;
    }
    return -1;
}

QString cleanedTitle(const QString& remote) {
    return common::cleanRemoteText(remote, kMaxTitleLength).simplified();
}

NowPlaying::NowPlaying(platform::MediaPlayer& player, ProgramHooks hooks, QString artUrl,
                       QObject* parent)
    : QObject(parent), player_(player), hooks_(std::move(hooks)), artUrl_(std::move(artUrl)) {
    connect(&player_, &platform::MediaPlayer::changed, this, &NowPlaying::refresh);
    wishTimer_.setSingleShot(true);
    connect(&wishTimer_, &QTimer::timeout, this, &NowPlaying::carryOutWish);
    // The first reading fills the cached values before anyone can query them; its signals go out
    // before any outside object can be connected.
    refresh();
}

QStringList NowPlaying::slotUrls() const {
    return hooks_.stationUrls ? hooks_.stationUrls() : QStringList();
}

int NowPlaying::currentSlot() const {
    const QString url = player_.URL();
    if (url.isEmpty())
        return -1;
    const QStringList urls = slotUrls();
    // The slot last played from here wins while it still holds the playing address, so when two
    // slots share an address the chosen one stays current; otherwise the first slot with that
    // address is used.
    if (lastSlot_ >= 0 && lastSlot_ < urls.size() && urls[lastSlot_] == url)
        return lastSlot_;
    return static_cast<int>(urls.indexOf(url));
}

void NowPlaying::refresh() {
    QVariantMap changed;

    const QString status = desktop::playbackStatus(player_.playState());
    if (status != status_) {
        status_ = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status_);
    }

    const double volume = volumeToDesktop(player_.settings().volume());
    // volume_ starts at -1, outside 0..1, so the first refresh always reports a volume.
    if (volume != volume_) {
        volume_ = volume;
        changed.insert(QStringLiteral("Volume"), volume_);
    }

    const QString url = player_.URL();
    const bool newStation = url != url_;
    if (newStation) {
        url_ = url;
        // Every change of address, including one back to a previous address or to empty, gets a
        // new number, and with it a new track id.
        ++track_;
        const int slot = currentSlot();
        const QStringList names = hooks_.stationNames ? hooks_.stationNames() : QStringList();
        // A favourite's name wins; a non-favourite asks the hook; with no address or no hook the
        // station name is empty.
        if (slot >= 0 && slot < names.size())
            station_ = names[slot];
        else if (hooks_.otherStationName && !url.isEmpty())
            station_ = hooks_.otherStationName(url);
        else
            station_.clear();
    }
    // A new station starts with no title, whatever the player still says.
    const QString title = newStation ? QString() : cleanedTitle(player_.title());
    const bool newTitle = title != title_;
    title_ = title;
    // The note is cleaned like a stream title and compared in the same way, so a change in the
    // note alone rebuilds the metadata.
    const QString note = hooks_.note ? cleanedTitle(hooks_.note()) : QString();
    const bool newNote = note != note_;
    note_ = note;

    // An empty metadata_ forces the very first build, even when nothing else has changed.
    if (newStation || newTitle || newNote || metadata_.isEmpty()) {
        QVariantMap m;
        if (url_.isEmpty()) {
            m.insert(QStringLiteral("mpris:trackid"),
                     QVariant::fromValue(QDBusObjectPath(kNoTrack)));
        } else {
            m.insert(QStringLiteral("mpris:trackid"),
                     QVariant::fromValue(QDBusObjectPath(
                         QStringLiteral("/org/korvant/KorvantLite/station/%1").arg(track_))));
            // The shown title falls back to the station name, then to the address, so a
            // non-favourite with no name and no title shows its URL.
            QString shown = !title_.isEmpty() ? title_ : station_;
            if (shown.isEmpty())
                shown = url_;
            m.insert(QStringLiteral("xesam:title"), shown);
            if (!station_.isEmpty())
                m.insert(QStringLiteral("xesam:artist"), QStringList{station_});
            m.insert(QStringLiteral("xesam:url"), url_);
            if (!artUrl_.isEmpty())
                m.insert(QStringLiteral("mpris:artUrl"), artUrl_);
            if (!note_.isEmpty())
                m.insert(QStringLiteral("xesam:comment"), QStringList{note_});
        }
        // A rebuilt map equal to the previous one is not reported.
        if (m != metadata_) {
            metadata_ = m;
            changed.insert(QStringLiteral("Metadata"), metadata_);
        }
    }

    if (!changed.isEmpty())
        Q_EMIT propertiesChanged(changed);
    // This comes after propertiesChanged, so a listener reading the metadata already sees the new
    // title.
    if (newTitle && !title_.isEmpty())
        Q_EMIT titleChanged(title_, station_);
}

void NowPlaying::ask(Request request) {
    // Whether the player is playing is taken from its current state, before any part of the
    // pending wish has been carried out.
    wish_ = fold(wish_, request,
                 desktop::playbackStatus(player_.playState()) == QLatin1String("Playing"));
    scheduleWish();
}

void NowPlaying::askVolume(double volume) {
    if (const std::optional<int> v = volumeFromDesktop(volume)) {
        wish_.volume = v;
        scheduleWish();
    }
}

void NowPlaying::askRaise() {
    wish_.raise = true;
    scheduleWish();
}

void NowPlaying::askQuit() {
    wish_.quit = true;
    scheduleWish();
}

void NowPlaying::scheduleWish() {
    // A running timer will carry out the wish with this request already folded in, so it is not
    // restarted, and a burst of requests cannot keep postponing it.
    if (wishTimer_.isActive())
        return;
    // Never before the call that asked has been answered: the window, or the program, may
    // be gone by then (Raise, Quit).
    const qint64 since = sinceWish_.isValid() ? sinceWish_.elapsed() : kRequestGapMs;
    // For example, if the last wish was carried out 50 ms ago the timer waits 150 ms; after 300
    // ms, or when no wish has run yet, it waits 0.
    wishTimer_.start(static_cast<int>(std::max<qint64>(0, kRequestGapMs - since)));
}

void NowPlaying::carryOutWish() {
    // The wish is taken and reset before anything runs, so a request arriving during these
    // operations starts a fresh wish.
    const Wish wish = std::exchange(wish_, Wish{});
    sinceWish_.start();
    // Steps run first because playStation starts the new station, and a Pause or Stop in the same
    // wish then acts on that station.
    if (wish.steps != 0)
        step(wish.steps);
    switch (wish.playback) {
    case Wish::Playback::None:
        break;
    case Wish::Playback::Play:
        play();
        break;
    case Wish::Playback::Pause:
        pause();
        break;
    case Wish::Playback::Stop:
        stop();
        break;
    }
    if (wish.volume) {
        player_.settings().setVolume(*wish.volume);
        refresh(); // not every player reports a volume change by itself
    }
    if (wish.raise)
        raise();
    if (wish.quit)
        quit();
}

void NowPlaying::play() {
    // With nothing chosen, Play steps from slot -1 instead, which starts the first favourite that
    // has an address.
    if (player_.URL().isEmpty()) {
        next();
        return;
    }
    player_.controls().play();
}

void NowPlaying::pause() {
    if (desktop::playbackStatus(player_.playState()) == QLatin1String("Playing"))
        player_.controls().pause();
}

void NowPlaying::playPause() {
    if (desktop::playbackStatus(player_.playState()) == QLatin1String("Playing"))
        player_.controls().pause();
    else
        play();
}

void NowPlaying::stop() {
    player_.controls().stop();
}

void NowPlaying::next() {
    step(1);
}

void NowPlaying::previous() {
    step(-1);
}

void NowPlaying::step(int steps) {
    const QStringList urls = slotUrls();
    const auto withAddress = std::count_if(
        urls.begin(), urls.end(), [](const QString& url) { return !url.trimmed().isEmpty(); });
    // With no favourite address or no playStation hook, a step has nothing to do.
    if (steps == 0 || withAddress == 0 || !hooks_.playStation)
        return;
    // Going round once more lands where it started, whether that is a favourite or not.
    const int count = static_cast<int>((std::abs(steps) - 1) % withAddress + 1);
    int slot = currentSlot();
    for (int i = 0; i < count; ++i)
        slot = stepStation(urls, slot, steps > 0 ? 1 : -1);
    if (slot < 0)
        return;
    // This is recorded before playing so that later refreshes resolve currentSlot to this slot,
    // even when another slot has the same address.
    lastSlot_ = slot;
    hooks_.playStation(slot);
}

void NowPlaying::setVolume(double volume) {
    const std::optional<int> v = volumeFromDesktop(volume);
    if (!v)
        return;
    player_.settings().setVolume(*v);
    // Not every player reports a volume change by itself.
    refresh();
}

void NowPlaying::raise() {
    if (hooks_.raise)
        hooks_.raise();
}

void NowPlaying::quit() {
    if (hooks_.quit)
        hooks_.quit();
}

bool NowPlaying::hiddenInTray() const {
    // Without the hook the window counts as shown, so the notifier sends nothing.
    return hooks_.hiddenInTray && hooks_.hiddenInTray();
}

} // namespace desktop
