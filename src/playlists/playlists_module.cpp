// The korvant_playlists module: the playlist fetcher over Qt Network.
#include "playlists/playlists_module.h"
#include "playlists/http_playlist_fetcher.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT playlists::Fetcher* korvant_module_create(const QString& userAgent) {
    return new playlists::HttpPlaylistFetcher(userAgent.toUtf8());
}
static_assert(std::is_same_v<decltype(&korvant_module_create), playlists::PlaylistsModule::Create>);
