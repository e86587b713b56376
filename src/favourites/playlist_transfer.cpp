/*
 * Carries out the favourites editor's import and export of playlists. An import from a file or an
 * address ends in apply, which runs slotsFromPlaylist. Only when that yields slots does apply fill
 * every editor slot and report a summary; each failure goes through tell and leaves the fields
 * alone. Web fetches go through one fetcher made on first use. fetching_, together with the
 * disabled Import button, marks a fetch whose callback is still due. Export writes only the
 * favourites that have an address, in the format the chooser returns.
 */
#include "favourites/playlist_transfer.h"

#include "common/file_gate.h"
#include "common/quoted_fields.h"
#include "common/remote_text.h"
#include "favourites/favourites_editor.h"
#include "favourites/playlist_chooser.h"
#include "favourites/playlist_import.h"
#include "platform/message_box.h"
#include "playlists/playlist.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace favourites {

namespace {

// Keeps the read cap for a playlist file equal to the size limit that slotsFromPlaylist puts on
// any body.
static_assert(common::fileRule(common::FileKind::Playlist).cap == playlists::maxBodyBytes,
              "a playlist file is read as far as a fetched one");

const QString kCaption = QStringLiteral("Korvant Lite");

// Appended to every failure message, since a failed import never touches the fields.
QString unchanged(const QString& what) {
    return what + QStringLiteral("\n\nThe favorites are as they were.");
}

} // namespace

PlaylistTransfer::PlaylistTransfer(FavouritesEditor& editor, PlaylistChooser& chooser,
                                   platform::MessageBox& messages, playlists::FetcherMaker fetchers)
    : editor_(editor), chooser_(chooser), messages_(messages), makeFetcher_(std::move(fetchers)) {
    connect(editor.mnuImportFile, &QAction::triggered, this, &PlaylistTransfer::importFromFile);
    connect(editor.mnuImportAddress, &QAction::triggered, this,
            &PlaylistTransfer::importFromAddress);
    connect(editor.cmdExport, &QPushButton::clicked, this, &PlaylistTransfer::exportToFile);
}

PlaylistTransfer::~PlaylistTransfer() = default;

void PlaylistTransfer::tell(const QString& text, bool warning, const QString& details) {
    messages_.show(&editor_, text, kCaption,
                   warning ? platform::MessageBox::Icon::Warning : platform::MessageBox::Icon::None,
                   details);
}

// The editor's Import button is disabled for the whole fetch and enabled again at the start of the
// callback.
void PlaylistTransfer::setFetching(bool fetching) {
    fetching_ = fetching;
    editor_.cmdImport->setEnabled(!fetching);
}

void PlaylistTransfer::importFromFile() {
    const QString path = chooser_.fileToImport(&editor_);
    if (!path.isEmpty())
        importPath(path);
}

void PlaylistTransfer::importFromAddress() {
    const QString text = chooser_.addressToImport(&editor_);
    if (!text.trimmed().isEmpty())
        importAddress(text);
}

void PlaylistTransfer::importPath(const QString& path) {
    // The path is cleaned before it goes into any message.
    const QString name = common::cleanRemoteText(QDir::toNativeSeparators(path));
    const common::FileBytes file = common::readFile(path, common::FileKind::Playlist);
    if (file.state == common::FileBytes::State::Missing) {
        tell(unchanged(QStringLiteral("There is no playlist file %1.").arg(name)), true);
        return;
    }
    if (file.state == common::FileBytes::State::Unreadable) {
        tell(
            unchanged(QStringLiteral("The playlist %1 could not be read: %2.").arg(name, file.why)),
            true);
        return;
    }
    // A local file has no content type, so its kind comes from the bytes or the name; the absolute
    // file URL is the base for relative entries.
    apply(file.bytes, QString(), QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), name);
}

void PlaylistTransfer::importAddress(const QString& text) {
    const QString name = common::cleanRemoteText(text.trimmed(), 200);
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only an address with an http or https scheme and a host is fetched; a bare host name with no
    // scheme is refused here.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
        tell(unchanged(QStringLiteral("%1 is not a web address: a playlist can be read from an "
                                      "http or https address, or from a file.")
                           .arg(name)),
             true);
        return;
    }
    // The fetcher is made once. When the maker is missing or fails, fetcher_ stays null and the
    // next address import tries again.
    if (fetcher_ == nullptr) {
        QString error;
        fetcher_ = makeFetcher_ ? makeFetcher_(&error) : nullptr;
        if (fetcher_ == nullptr) {
            // The loader's own message names libraries and paths: it goes in the details.
            tell(unchanged(QStringLiteral(
                     "Playlists cannot be read from web addresses: the part of the program that "
                     "fetches them is missing or damaged. Installing the program again should "
                     "mend this; playlist files can still be imported.")),
                 true, error);
            return;
        }
    }
    setFetching(true);
    // name is captured by value, because the callback runs after this method has returned.
    fetcher_->fetch(url, [this, name](const playlists::Fetched& fetched) {
        setFetching(false);
        if (!fetched.error.isEmpty()) {
            tell(unchanged(QStringLiteral("The playlist at %1 could not be read: %2")
                               .arg(name, common::cleanRemoteText(fetched.error, 300))),
                 true);
            return;
        }
        // The URL the fetch reports, not the typed text, is the base for relative entries.
        apply(fetched.body, fetched.contentType, fetched.url, name);
    });
}

void PlaylistTransfer::apply(const QByteArray& body, const QString& contentType, const QUrl& base,
                             const QString& source) {
    const PlaylistImport import = slotsFromPlaylist(body, contentType, base);
    if (!import.stations) {
        tell(unchanged(
                 QStringLiteral("%1 cannot be used as favorites: %2.").arg(source, import.problem)),
             true);
        return;
    }
    // All kSlots slots are filled, so slots beyond the playlist's entries become empty.
    for (int i = 0; i < kSlots; ++i)
        editor_.fillSlot(i, (*import.stations)[i].name, (*import.stations)[i].url);
    tell(importedSummary(import, source), false);
}

void PlaylistTransfer::exportToFile() {
    std::vector<playlists::Station> stations;
    // Only slots with a non-blank address are exported; their names go as they are, empty or not.
    for (const Station& s : editor_.stations())
        if (!s.url.trimmed().isEmpty())
            stations.push_back({s.name, s.url});
    if (stations.empty()) {
        tell(QStringLiteral("No favorite has a stream address, so there is nothing to export."),
             false);
        return;
    }
    const std::optional<PlaylistChooser::Target> target = chooser_.fileToExport(&editor_);
    // No target means the user cancelled, and nothing is said.
    if (!target)
        return;
    const QString why = common::saveFileAtomically(
        target->path, playlists::writePlaylist(target->format, stations));
    // Success is silent; only a failed save is reported.
    if (!why.isEmpty())
        tell(QStringLiteral("The playlist %1 could not be written; nothing was changed "
                            "there.\n\n%2")
                 .arg(QDir::toNativeSeparators(target->path), why),
             true);
}

} // namespace favourites
