#pragma once

#include <QUrl>

namespace platform {

// One address to try, with how many playlists led to it.
struct StreamEntry {
    StreamEntry(QUrl address = {}, int nesting = 0, bool read = false)
        : url(std::move(address)), depth(nesting), fetched(read) {}

    QUrl url;
    int depth = 0;
    bool fetched = false; // its body was already read as a possible playlist

    bool operator==(const StreamEntry&) const = default;
};

} // namespace platform
