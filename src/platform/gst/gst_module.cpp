// The korvant_gst module: the program's media player over GStreamer.
#include "platform/gst/gst_module.h"
#include "platform/gst/gst_media_player.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT platform::MediaPlayer* korvant_module_create(const QString& audioSink) {
    return new platform::GstMediaPlayer(audioSink);
}
static_assert(std::is_same_v<decltype(&korvant_module_create), platform::GstModule::Create>);
