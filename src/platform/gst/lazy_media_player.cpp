/*
 * Stands in for the real media player until one is needed, keeping URL, volume, mute and levelling
 * itself. The real player is made through make_ on the first call that wants it, and from then on
 * every call is forwarded to it. prepare can first run load_ on a background thread; loaded() then
 * makes the player and passes on the latest prepared address. Making is tried only once, and after
 * a failure the failure text becomes the status.
 */
#include "platform/gst/lazy_media_player.h"

#include <algorithm>

namespace platform {

LazyMediaPlayer::LazyMediaPlayer(Maker make, Loader load, QObject* parent)
    : MediaPlayer(parent), make_(std::move(make)), load_(std::move(load)) {}

LazyMediaPlayer::~LazyMediaPlayer() {
    // The loader thread writes loadedOk_ in this object, so destruction waits for it to finish.
    if (loader_)
        loader_->wait();
}

void LazyMediaPlayer::prepare(const QString& address) {
    if (real_ != nullptr) {
        real_->prepare(address);
        return;
    }
    // Nothing happens once making has been tried or without a loader. A second prepare while
    // loading only replaces the address that loaded() will pass on.
    if (tried_ || !load_)
        return;
    prepareAddress_ = address;
    if (loader_)
        return;
    loader_.reset(QThread::create([this] { loadedOk_ = load_(); }));
    connect(loader_.get(), &QThread::finished, this, &LazyMediaPlayer::loaded);
    loader_->start();
}

void LazyMediaPlayer::loaded() {
    loader_->wait();
    loader_.reset();
    // If a call already made the player while loading, tried_ is set and the player is only
    // prepared.
    if (!tried_ && loadedOk_)
        real();
    if (real_ != nullptr)
        real_->prepare(prepareAddress_);
}

MediaPlayer* LazyMediaPlayer::real() {
    if (tried_)
        return real_.get();
    tried_ = true;
    QString error;
    // A missing maker counts as a failure with the "no player available" wording.
    real_ = make_ ? make_(&error) : nullptr;
    if (real_ == nullptr) {
        failure_ = tr("The player could not be loaded: %1")
                       .arg(error.isEmpty() ? tr("no player available") : error);
        Q_EMIT changed();
        return nullptr;
    }
    // Volume, mute and levelling set before the player existed are applied to it now.
    real_->settings().setVolume(volume_);
    real_->settings().setMute(mute_);
    real_->setLevelling(levelling_, gainsFile_);
    connect(real_.get(), &MediaPlayer::changed, this, &MediaPlayer::changed);
    return real_.get();
}

QString LazyMediaPlayer::URL() const {
    return real_ != nullptr ? real_->URL() : url_;
}

void LazyMediaPlayer::setURL(const QString& url) {
    url_ = url;
    if (MediaPlayer* player = real())
        player->setURL(url);
}

int LazyMediaPlayer::playState() const {
    if (real_ != nullptr)
        return real_->playState();
    // Before any attempt the state is psUndefined; after a failed attempt it is psReady, with the
    // failure text as status.
    return failure_.isEmpty() ? psUndefined : psReady;
}

QString LazyMediaPlayer::status() const {
    return real_ != nullptr ? real_->status() : failure_;
}

QString LazyMediaPlayer::title() const {
    return real_ != nullptr ? real_->title() : QString();
}

void LazyMediaPlayer::startRecording(const RecordingRequest& request) {
    if (real_ != nullptr)
        real_->startRecording(request);
}

void LazyMediaPlayer::stopRecording() {
    if (real_ != nullptr)
        real_->stopRecording();
}

MediaPlayer::Recording LazyMediaPlayer::recording() const {
    return real_ != nullptr ? real_->recording() : Recording{};
}

void LazyMediaPlayer::setLevelling(bool on, const QString& gainsFile) {
    levelling_ = on;
    gainsFile_ = gainsFile;
    if (real_ != nullptr)
        real_->setLevelling(on, gainsFile);
}

MediaPlayer::Loudness LazyMediaPlayer::loudness() const {
    return real_ != nullptr ? real_->loudness() : Loudness{};
}

void LazyMediaPlayer::play() {
    if (MediaPlayer* player = real())
        player->controls().play();
}

void LazyMediaPlayer::stop() {
    if (MediaPlayer* player = real())
        player->controls().stop();
}

void LazyMediaPlayer::pause() {
    if (MediaPlayer* player = real())
        player->controls().pause();
}

bool LazyMediaPlayer::mute() const {
    return real_ != nullptr ? real_->settings().mute() : mute_;
}

void LazyMediaPlayer::setMute(bool mute) {
    // With a real player the call is forwarded without comparing, and mute_ stays as it was, since
    // mute() then reads the real player.
    if (real_ != nullptr) {
        real_->settings().setMute(mute);
        return;
    }
    if (mute == mute_)
        return;
    mute_ = mute;
    Q_EMIT changed();
}

int LazyMediaPlayer::volume() const {
    return real_ != nullptr ? real_->settings().volume() : volume_;
}

void LazyMediaPlayer::setVolume(int volume) {
    if (real_ != nullptr) {
        real_->settings().setVolume(volume);
        return;
    }
    // Clamped as the real player does, so 150 while at 100 emits nothing.
    volume = std::clamp(volume, 0, 100);
    if (volume == volume_)
        return;
    volume_ = volume;
    Q_EMIT changed();
}

} // namespace platform
