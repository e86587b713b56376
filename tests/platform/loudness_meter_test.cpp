// The loudness meter against reference signals (EBU Tech 3341's first cases), the
// levelling's steering, and the learned gains' file.
#include "platform/gst/learned_gains.h"
#include "platform/gst/loudness_meter.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace platform;

struct Tone {
    double hz; // 0: digital silence
    double dbfs;
    double seconds;
};

// Stereo sines, the same in both channels, one after the other.
std::vector<float> stereo(const std::vector<Tone>& tones, int rate) {
    std::vector<float> out;
    for (const Tone& t : tones) {
        const double amplitude = t.hz == 0 ? 0 : std::pow(10, t.dbfs / 20);
        const auto frames = std::size_t(std::lround(t.seconds * rate));
        out.reserve(out.size() + 2 * frames);
        for (std::size_t i = 0; i < frames; ++i) {
            const auto x = float(amplitude * std::sin(2 * M_PI * t.hz * double(i) / rate));
            out.push_back(x);
            out.push_back(x);
        }
    }
    return out;
}

TEST(LoudnessMeter, ReadsReferenceSignals) {
    struct Row {
        const char* what;
        std::vector<Tone> tones;
        int rate;
        bool asInt16;
        double low, high; // the gated measure lies between
    };
    const Row rows[] = {
        {"Tech 3341 case 1: 1 kHz at -23 dBFS", {{1000, -23, 20}}, 48000, false, -23.1, -22.9},
        {"the same at 44.1 kHz, as 16-bit samples", {{1000, -23, 20}}, 44100, true, -23.1, -22.9},
        {"Tech 3341 case 2: 1 kHz at -33 dBFS", {{1000, -33, 20}}, 48000, false, -33.1, -32.9},
        {"Tech 3341 case 3: -36, -23, -36 dBFS",
         {{1000, -36, 10}, {1000, -23, 60}, {1000, -36, 10}},
         48000,
         false,
         -23.1,
         -22.9},
        {"100 Hz reads lower, as K-weighting requires", {{100, -23, 20}}, 48000, false, -26, -24},
        // (The blocks that straddle the tone's ends count, as the recommendation has it.)
        {"silence does not pull it down",
         {{1000, -23, 5}, {0, 0, 20}, {1000, -23, 5}},
         48000,
         false,
         -23.2,
         -22.9},
    };
    for (const Row& row : rows) {
        LoudnessMeter meter(row.rate, 2, 100);
        const std::vector<float> samples = stereo(row.tones, row.rate);
        if (row.asInt16) {
            std::vector<std::int16_t> ints(samples.size());
            std::transform(samples.begin(), samples.end(), ints.begin(),
                           [](float x) { return std::int16_t(std::lround(x * 32767)); });
            meter.add(ints.data(), ints.size() / 2);
        } else {
            meter.add(samples.data(), samples.size() / 2);
        }
        ASSERT_TRUE(meter.gated().has_value()) << row.what;
        EXPECT_GT(*meter.gated(), row.low) << row.what;
        EXPECT_LT(*meter.gated(), row.high) << row.what;
    }
    LoudnessMeter silent(48000, 2);
    const std::vector<float> nothing = stereo({{0, 0, 5}}, 48000);
    silent.add(nothing.data(), nothing.size() / 2);
    EXPECT_FALSE(silent.gated() || silent.momentary() || silent.shortTerm());
}

TEST(LevelSteering, MovesSlowlyHoldsThroughQuietAndNeverClips) {
    struct Row {
        const char* what;
        std::optional<double> measured, momentary;
        double peak, seconds, gainAfter;
    };
    const Row rows[] = {
        {"a quiet station rises under 1 dB a second", -30, -30, 0.01, 1, 0.9},
        {"up to the target", -24, -24, 0.01, 20, 6},
        {"a loud one comes down", -10, -10, 0.1, 20, -8},
        {"no more than the boost allows", -60, -60, 0.001, 60, LevelSteering::kMaxBoostDb},
        {"silence holds it", -30, std::nullopt, 0, 10, 0},
        {"a quiet passage holds it", -20, -31, 0.01, 10, 0},
        {"peaks stay under the ceiling", -40, -40, 0.5, 20, -1 - 20 * std::log10(0.5)},
    };
    for (const Row& row : rows) {
        LevelSteering steering;
        for (int i = 0; i < std::lround(row.seconds * 100); ++i)
            steering.advance(0.01, row.measured, row.momentary, row.peak);
        EXPECT_NEAR(steering.gainDb, row.gainAfter, 0.01) << row.what;
    }
}

TEST(LearnedGains, KeepsEachStationsGainAcrossRuns) {
    QTemporaryDir dir;
    const QString path = dir.filePath("loudness.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# comment\n-4.5\thttp://a.invalid/x\nnot a line\n3\thttp://b.invalid/\nnan\tc\n");
    file.close();
    LearnedGains gains(path);
    EXPECT_EQ(gains.gainFor("http://a.invalid/x"), -4.5);
    EXPECT_EQ(gains.gainFor("c"), std::nullopt);
    EXPECT_TRUE(gains.remember("http://b.invalid/", 6.04).isEmpty());
    EXPECT_TRUE(gains.remember("http://bad.invalid/\tx", 1).isEmpty()); // never stored
    LearnedGains again(path);
    EXPECT_EQ(again.gainFor("http://b.invalid/"), 6.0);
    EXPECT_EQ(again.gainFor("http://a.invalid/x"), -4.5);
    EXPECT_EQ(again.gainFor("http://bad.invalid/\tx"), std::nullopt);
}

} // namespace
