#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// Loudness as broadcasters measure it (ITU-R BS.1770-4, EBU R 128), pure and without
// GStreamer: each channel is K-weighted (a high shelf and a high pass, designed for the
// stream's own rate), its mean square taken over 100 ms steps, and blocks of 400 ms
// (momentary), 3 s (short-term) and a gated measure over the last `windowSeconds` made of
// them. The gated measure leaves out blocks below -70 LUFS and, of the rest, those more
// than 10 LU under their mean, so that silence and pauses do not pull it down. Every
// channel weighs 1 (mono, stereo and the front channels of anything wider). Fed on the
// streaming thread, read there too; it holds no lock of its own.
class LoudnessMeter {
public:
    static constexpr double kAbsoluteGate = -70.0; // LUFS
    static constexpr double kRelativeGate = -10.0; // LU under the ungated mean

    LoudnessMeter(int rate, int channels, double windowSeconds = 10.0);

    // Interleaved frames, full scale 1.0 (integers scaled to it). Returns the largest
    // magnitude among the samples given (the sample peak).
    double add(const float* samples, std::size_t frames);
    double add(const double* samples, std::size_t frames);
    double add(const std::int16_t* samples, std::size_t frames);
    double add(const std::int32_t* samples, std::size_t frames);

    std::optional<double> momentary() const; // the last 400 ms, when above the gate
    std::optional<double> shortTerm() const; // the last 3 s, when above the gate
    std::optional<double> gated() const;     // the window, gated; none while all is silence
    // Seconds of audio above the absolute gate since the meter began.
    double audibleSeconds() const { return double(audibleBlocks_) * 0.1; }

private:
    struct Biquad {
        double b0, b1, b2, a1, a2;
    };
    template <typename T> double addFrames(const T* samples, std::size_t frames, double scale);
    void endStep();
    std::optional<double> meanOfLastSteps(std::size_t steps) const;

    int channels_;
    std::size_t stepFrames_;
    std::array<Biquad, 2> stages_{};
    // Per channel, per stage: the last two inputs and outputs.
    std::vector<std::array<double, 8>> state_;
    double stepSum_ = 0;
    std::size_t stepFill_ = 0;
    std::vector<double> steps_; // the mean squares of the last 30 steps, ring
    std::size_t stepCount_ = 0;
    std::vector<double> blocks_; // the mean squares of 400 ms blocks in the window, ring
    std::size_t blockCount_ = 0;
    std::size_t audibleBlocks_ = 0;
};

// Steers the levelling gain, one stretch of audio at a time: toward kTargetLufs by the
// gated measure, at most kRateDbPerSecond, held while the music is quiet or silent (the
// momentary loudness more than 10 LU under the measure, or under the absolute gate), never
// more than kMaxBoostDb up or kMaxCutDb down, and never so high that the stretch's sample
// peak, held and released at the same slow rate, would pass kCeilingDbfs: a louder peak
// lowers the gain at once, and it recovers slowly.
struct LevelSteering {
    static constexpr double kTargetLufs = -18.0;
    static constexpr double kRateDbPerSecond = 0.9;
    static constexpr double kMaxBoostDb = 12.0;
    static constexpr double kMaxCutDb = -24.0;
    static constexpr double kCeilingDbfs = -1.0;

    double gainDb = 0.0;
    double peakHoldDb = -200.0;

    double advance(double seconds, std::optional<double> measured, std::optional<double> momentary,
                   double samplePeak);
};

} // namespace platform
