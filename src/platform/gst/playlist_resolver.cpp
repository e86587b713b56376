/*
 * Turns one address into entries for the pipeline. begin queues the address, and each next takes
 * the front of the queue: it fetches the entry when its name looks like a playlist and it has not
 * been read yet, and hands it to the play callback otherwise. A fetched body that is HLS plays as
 * it is. A body that parses into entries puts them at the front of the queue in their own order,
 * one level deeper, and tries the first at once. Fetched addresses are remembered, so a playlist
 * that leads back to one ends in PlaylistLoop. The generation counter, raised by clear, makes a
 * fetch that finishes later drop its result.
 */
#include "platform/gst/playlist_resolver.h"
#include "platform/gst/playbin_setup.h"
#include "platform/gst/tls_trust.h"
#include "playlists/http_playlist_fetcher.h"
#include "playlists/playlist.h"

#include "common/file_gate.h"

namespace platform {

namespace {

// onBody refuses to expand a playlist whose own depth is already this or more. Entries therefore
// reach a depth of at most this value.
constexpr int maxPlaylistDepth = 3;
// Each next spends one try, checked before the decrement. With 64 tries, 64 calls go ahead and the
// 65th drops what is pending and reports exhausted.
constexpr int maxTriesPerOpen = 64;

} // namespace

PlaylistResolver::PlaylistResolver(QObject* owner, const TlsTrust& trust, Callbacks callbacks)
    : owner_(owner), trust_(trust), callbacks_(std::move(callbacks)) {}

PlaylistResolver::~PlaylistResolver() {
    clear();
}

// Resets the try budget and the set of fetched addresses, then queues the address as the only
// entry.
void PlaylistResolver::begin(const QUrl& url) {
    triesLeft_ = maxTriesPerOpen;
    fetched_.clear();
    pending_.emplace_back(url);
}

void PlaylistResolver::clear() {
    // A fetch callback still waiting compares against this value and ignores its result.
    ++generation_;
    pending_.clear();
    if (fetch_ != nullptr) {
        fetch_->abort(); // the socket is closed here, not when the object goes
        fetch_->deleteLater();
        fetch_ = nullptr;
    }
}

void PlaylistResolver::next() {
    if (triesLeft_-- <= 0)
        pending_.clear();
    if (pending_.empty()) {
        callbacks_.exhausted();
        return;
    }
    const StreamEntry entry = pending_.front();
    pending_.pop_front();
    // The same address coming up again after it was read means the playlists form a cycle.
    if (fetched_.contains(entry.url)) {
        fail(Failure::Cause::PlaylistLoop);
        return;
    }
    // An entry marked as fetched goes to the pipeline even when its name looks like a playlist.
    if (playlists::kindFromName(entry.url) != playlists::Kind::None && !entry.fetched)
        fetch(entry);
    else
        play(entry);
}

void PlaylistResolver::play(const StreamEntry& entry) {
    current_ = entry;
    callbacks_.play(entry);
}

void PlaylistResolver::fail(const Failure& failure) {
    callbacks_.fail(failure);
}

void PlaylistResolver::fetch(const StreamEntry& entry) {
    current_ = entry;
    StreamEntry fetched = entry;
    fetched.fetched = true;
    fetched_.insert(entry.url);
    // A local playlist is read at once, with no fetching callback, and is parsed with an empty
    // content type.
    if (entry.url.isLocalFile()) {
        const common::FileBytes file =
            common::readFile(entry.url.toLocalFile(), common::FileKind::Playlist);
        if (file.state == common::FileBytes::State::Read)
            onBody(file.bytes, {}, fetched);
        else if (file.state == common::FileBytes::State::Missing)
            fail(Failure::Cause::FileNotFound);
        else
            fail({Failure::Cause::NotAudio, file.why});
        return;
    }
    net::HttpFetch::Options options = playlists::fetchOptions(userAgent);
    options.ownCertificates = trust_.ownCertificates();
    options.caCertificates = trust_.certificates();
    if (fetch_ != nullptr) {
        fetch_->abort();
        fetch_->deleteLater();
    }
    const unsigned generation = generation_;
    // An address named like a playlist may be the stream itself; it goes to the pipeline as
    // soon as the headers say audio. Anything else larger than a playlist can be is refused.
    auto* job = new net::HttpFetch(
        entry.url, std::move(options),
        [this, generation, fetched](const net::HttpFetch::Result& result) {
            // The finished job is always released here, even when its generation is stale.
            if (fetch_ != nullptr)
                fetch_->deleteLater();
            fetch_ = nullptr;
            if (generation == generation_)
                onFetched(result, fetched);
        },
        owner_);
    fetch_ = job;
    callbacks_.fetching(entry);
}

void PlaylistResolver::onFetched(const net::HttpFetch::Result& result, const StreamEntry& entry) {
    StreamEntry resolved = entry;
    // Relative entries resolve against the final address. Both the original and the final address
    // count as fetched.
    resolved.url = result.url; // after redirects, for relative entries
    fetched_.insert(result.url);
    switch (result.outcome) {
    case net::HttpFetch::Outcome::Head: // audio: the address is the stream itself
        play(resolved);
        return;
    case net::HttpFetch::Outcome::Failed:
        callbacks_.fail(classifyFetchFailure(
            result.httpStatus, result.failure == net::HttpFetch::Failure::TooLarge, result.why,
            result.transient, callbacks_.everPlayed()));
        return;
    case net::HttpFetch::Outcome::Body:
        onBody(result.body, result.contentType, resolved);
        return;
    }
}

void PlaylistResolver::onBody(const QByteArray& body, const QString& contentType,
                              const StreamEntry& entry) {
    if (playlists::isHls(body)) {
        play(entry);
        return;
    }
    const std::vector<QUrl> entries = playlists::parsePlaylist(body, contentType, entry.url);
    if (entries.empty()) {
        // A body that yields no entries is an EmptyPlaylist only when its name or content type
        // claims to be a playlist, and NotAudio otherwise.
        const bool named = playlists::kindFromName(entry.url) != playlists::Kind::None ||
                           playlists::kindFromContentType(contentType) != playlists::Kind::None;
        fail(named ? Failure::Cause::EmptyPlaylist : Failure::Cause::NotAudio);
        return;
    }
    if (entry.depth >= maxPlaylistDepth) {
        fail(Failure::Cause::TooDeep);
        return;
    }
    // In reverse, so that the first entry ends up first; clang-tidy's parser cannot read
    // the standard library's reversed view, so the iterators are spelled out.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        pending_.push_front({*it, entry.depth + 1, false});
    // Goes straight on to the first of the new entries.
    next();
}

} // namespace platform
