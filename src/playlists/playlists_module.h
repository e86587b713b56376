#pragma once

// The boundary between the program and the korvant_playlists module, the only part of the
// program's playlist import that links Qt Network (see common/module_library.h). The
// module's create function makes a playlist fetcher that sends `userAgent` with every
// request, and returns it (never null); the caller owns it and drives it through
// Fetcher's virtual functions.

class QString;

namespace playlists {

class Fetcher;

struct PlaylistsModule {
    static constexpr const char* kName = "playlists";
    using Create = Fetcher* (*)(const QString& userAgent);
};

} // namespace playlists
