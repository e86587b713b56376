#pragma once

typedef struct _GstElement GstElement;

namespace platform {

// A decoder that joins a stream part-way through cannot decode the first frame (an MP3
// frame leans on bytes of the frames before it) and gives it out as digital silence: 26 ms
// of it at the start of every MP3 station, heard as a later start. On the audio that
// reaches `sink`, each stream's leading buffers that are nothing but digital silence are
// dropped, up to maxLeadingSilenceMs of them, and the stream's time is moved so that the
// first buffer kept plays at once. Audio after the first sound, and the stream's position,
// are left as they are.
void skipLeadingSilence(GstElement* sink);

inline constexpr int maxLeadingSilenceMs = 250;

} // namespace platform
