// The korvant_directory module: the directory client over Qt Network.
#include "directory/directory_module.h"
#include "directory/http_directory_client.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT directory::DirectoryClient*
korvant_module_create(const QString& servers, const QString& userAgent) {
    using directory::HttpDirectoryClient;
    // A blank server list means the servers are discovered; otherwise the comma-separated
    // addresses are parsed and used as given.
    return new HttpDirectoryClient(
        servers.trimmed().isEmpty()
            ? HttpDirectoryClient::discoverServers()
            : HttpDirectoryClient::fixedServers(HttpDirectoryClient::parseServerList(servers)),
        userAgent, HttpDirectoryClient::Limits{});
}
// Holds the exported function's signature identical to DirectoryModule::Create at compile time.
static_assert(std::is_same_v<decltype(&korvant_module_create), directory::DirectoryModule::Create>);
