#pragma once

#include <QByteArray>
#include <QString>

namespace schedule {

// The built-in wake-up tone: beeps of 880 Hz (0.6 s on, 0.3 s off) as a WAV file of
// kToneSeconds that the player plays like any local file, so that a wake-up never depends on
// a station alone.
inline constexpr int kToneRate = 16000;
inline constexpr int kToneFrequency = 880;
inline constexpr double kToneSeconds = 13.5;

// The whole WAV file: 16-bit mono PCM.
QByteArray wakeToneWav();

// Writes the tone (once a run) to the user's cache folder, or the user's runtime folder when
// that cannot be written, and returns its path; empty with the reason in *why when neither
// can.
QString wakeToneFile(QString* why = nullptr);

} // namespace schedule
