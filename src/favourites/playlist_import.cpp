/*
 * Turns a playlist's bytes into the favourite slots, or into a reason in words why it cannot.
 * slotsFromPlaylist refuses in a fixed order: too large, empty, binary, then a single HLS stream.
 * It then settles the playlist type and lets playlists::readPlaylist list the entries. Slots are
 * filled in entry order under the shared name and address rules. importedSummary turns a
 * successful PlaylistImport into the message the user sees.
 */
#include "favourites/playlist_import.h"

#include "common/quoted_fields.h"
#include "common/remote_text.h"
#include "playlists/playlist.h"

namespace favourites {

namespace {

// Text has no NUL bytes and hardly any other control characters; a sound file, a picture
// or an archive has plenty of both.
bool looksBinary(const QByteArray& body) {
    qsizetype controls = 0;
    for (const char c : body) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return true;
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7F)
            ++controls;
    }
    // The body counts as binary when more than one byte in twenty is a control character: a
    // 1000-byte body may hold 50, and the 51st tips it.
    return controls > body.size() / 20;
}

} // namespace

PlaylistImport slotsFromPlaylist(const QByteArray& body, const QString& contentType,
                                 const QUrl& base) {
    PlaylistImport result;
    // Size is checked first, so no later step scans an oversized body.
    if (body.size() > playlists::maxBodyBytes) {
        result.problem = QStringLiteral("it is larger than a playlist can be (over %1 KiB)")
                             .arg(playlists::maxBodyBytes / 1024);
        return result;
    }
    if (body.trimmed().isEmpty()) {
        result.problem = QStringLiteral("it is empty");
        return result;
    }
    if (looksBinary(body)) {
        result.problem = QStringLiteral("it holds binary data, not text");
        return result;
    }
    if (playlists::isHls(body)) {
        result.problem = QStringLiteral("it is the playlist of one HLS stream, not a list of "
                                        "stations");
        return result;
    }
    // An M3U8 file is an M3U in UTF-8; without its #EXTM3U line only the name tells.
    QString type = contentType;
    // The server's type or the content itself wins; only when both give Kind::None does a .m3u8
    // path make the file read as M3U.
    if (playlists::kindFromContentType(type) == playlists::Kind::None &&
        playlists::kindFromContent(body) == playlists::Kind::None &&
        base.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive))
        type = QStringLiteral("audio/x-mpegurl");

    const playlists::Read read = playlists::readPlaylist(body, type, base);
    if (read.entries.empty()) {
        // A positive refused count selects the unplayable-address reason; otherwise the file is
        // taken to list nothing.
        result.problem =
            read.refused > 0
                ? QStringLiteral("its entries have no stream address this program can play")
                : QStringLiteral("it lists no stations (this program reads M3U, M3U8, PLS, "
                                 "XSPF and ASX playlists)");
        return result;
    }
    Slots stations;
    for (const playlists::Entry& entry : read.entries) {
        // The same rule as typing: a name keeps no double quote, an address with one is
        // refused.
        const QString url = entry.url.toString();
        // A refused address neither uses a slot nor counts toward the ten, so more is set only
        // when a usable entry turns up after the slots are full.
        if (!common::addressRefusal(url).isEmpty()) {
            ++result.quoted;
            continue;
        }
        if (result.taken == kSlots) {
            result.more = true;
            break;
        }
        // Slots past taken keep their default values, so they come out empty.
        stations[result.taken++] = {common::storableName(common::cleanRemoteText(entry.title)),
                                    url};
    }
    // Reached with entries present but none taken, which means every entry was refused for its
    // address.
    if (result.taken == 0) {
        result.problem = QStringLiteral("the address of each of its entries %1")
                             .arg(common::addressRefusal(QStringLiteral("\"")));
        return result;
    }
    result.stations = stations;
    return result;
}

QString importedSummary(const PlaylistImport& import, const QString& source) {
    // With 3 taken, the second text reads "3 stations from X are now favorites 1 to 3.", the
    // number filling both %1.
    QString text = import.taken == 1
                       ? QStringLiteral("One station from %1 is now favorite 1.").arg(source)
                       : QStringLiteral("%1 stations from %2 are now favorites 1 to %1.")
                             .arg(QString::number(import.taken), source);
    if (import.quoted > 0)
        text += QStringLiteral(" Left out: %1 whose address %2.")
                    .arg(import.quoted == 1 ? QStringLiteral("one entry")
                                            : QStringLiteral("%1 entries").arg(import.quoted),
                         common::addressRefusal(QStringLiteral("\"")));
    // more implies taken == kSlots, so the empty-slot sentence is only for a shorter list: taken 9
    // gives "Favorite 10 is now empty.", and taken 4 gives "Favorites 5 to 10 are now empty."
    if (import.more)
        text += QStringLiteral(" The playlist lists more than ten; the rest were left out.");
    else if (import.taken < kSlots)
        text += import.taken + 1 == kSlots
                    ? QStringLiteral(" Favorite 10 is now empty.")
                    : QStringLiteral(" Favorites %1 to 10 are now empty.").arg(import.taken + 1);
    return text + QStringLiteral("\n\nNothing is saved until you press Save List.");
}

} // namespace favourites
