#pragma once

// The boundary between the program and the korvant_directory module, the only part of the
// program's directory search that links Qt Network (see common/module_library.h).
//
// The module's create function makes a directory client and returns it (never null); the
// caller owns it and drives it through DirectoryClient's virtual functions. `servers` is a
// comma-separated list of base addresses, or empty to find the directory's servers through
// DNS at the first search; `userAgent` is sent with every request.

class QString;

namespace directory {

class DirectoryClient;

struct DirectoryModule {
    static constexpr const char* kName = "directory";
    using Create = DirectoryClient* (*)(const QString& servers, const QString& userAgent);
};

} // namespace directory
