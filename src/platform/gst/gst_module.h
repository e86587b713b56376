#pragma once

// The boundary between the program and the korvant_gst module, the only part of the
// program that links GStreamer and Qt Network (see common/module_library.h).
//
// The module's create function makes a media player with no parent and returns it (never
// null); the caller owns it and drives it as a MediaPlayer, whose class (and meta-object)
// the program and the module share. audioSink is the player's audio output as a
// gst-launch description, empty for the desktop's default output (what the program uses;
// benchmarks and tests pass their own).

class QString;

namespace platform {

class MediaPlayer;

struct GstModule {
    static constexpr const char* kName = "gst";
    using Create = MediaPlayer* (*)(const QString& audioSink);
};

} // namespace platform
