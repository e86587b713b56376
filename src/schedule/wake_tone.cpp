/*
 * Synthesises the wake tone as a complete WAV file in memory: a 44-byte header followed by 16-bit
 * samples. In each 0.9 s period the sine sounds for 0.6 s, with 10 ms linear ramps at both ends,
 * then is silent. wakeToneFile writes these bytes once per run and remembers the path while the
 * file still exists.
 */
#include "schedule/wake_tone.h"

#include "common/application_id.h"
#include "common/quoted_fields.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace schedule {

namespace {

constexpr double kOnSeconds = 0.6;
constexpr double kPeriodSeconds = 0.9;
constexpr double kEdgeSeconds = 0.01; // soft edges, so that the beeps do not click
constexpr double kAmplitude = 0.5;

// WAV fields are little-endian: low byte first.
void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff)).append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

} // namespace

QByteArray wakeToneWav() {
    // 13.5 s at 16000 Hz gives 216000 samples, or 432000 data bytes.
    const int samples = int(kToneSeconds * kToneRate);
    QByteArray out;
    out.reserve(44 + samples * 2);
    out += "RIFF";
    put32(out, quint32(36 + samples * 2));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, kToneRate);
    // Byte rate is rate times two bytes per sample, since the sound is mono 16-bit.
    put32(out, kToneRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, quint32(samples * 2));
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / kToneRate;
        const double inPeriod = std::fmod(t, kPeriodSeconds);
        double gain = 0;
        if (inPeriod < kOnSeconds)
            gain = std::min({1.0, inPeriod / kEdgeSeconds, (kOnSeconds - inPeriod) / kEdgeSeconds});
        const double v = kAmplitude * gain * std::sin(2 * M_PI * kToneFrequency * t);
        // Values lie in ±0.5 of full scale; the signed sample is stored as its two's-complement
        // bit pattern.
        put16(out, quint16(qint16(std::lround(v * 32767))));
    }
    return out;
}

QString wakeToneFile(QString* why) {
    // The path written earlier in this run is reused unless its file has gone, in which case it is
    // written again.
    static QString made;
    if (!made.isEmpty() && QFileInfo::exists(made))
        return made;
    const QByteArray wav = wakeToneWav();
    QString reason;
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
              QLatin1Char('/') + QString::fromLatin1(common::kApplicationId),
          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)}) {
        // An empty or relative location is skipped; reason keeps the last failure for *why.
        if (folder.startsWith(QLatin1Char('/'))) {
            const QString path = folder + QStringLiteral("/wake-tone.wav");
            reason = common::saveFileAtomically(path, wav);
            if (reason.isEmpty())
                return made = path;
        }
    }
    if (why != nullptr)
        *why = reason;
    return {};
}

} // namespace schedule
