#include "platform/gst/loudness_meter.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr std::size_t kStepsPerBlock = 4;      // 400 ms of 100 ms steps
constexpr std::size_t kStepsPerShortTerm = 30; // 3 s

double lufsOf(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

bool audible(double meanSquare) {
    return meanSquare > 0 && lufsOf(meanSquare) > LoudnessMeter::kAbsoluteGate;
}

} // namespace

LoudnessMeter::LoudnessMeter(int rate, int channels, double windowSeconds)
    : channels_(std::max(channels, 1)),
      stepFrames_(std::max<std::size_t>(std::size_t(std::lround(rate / 10.0)), 1)),
      state_(std::size_t(channels_)), steps_(kStepsPerShortTerm),
      blocks_(std::max<std::size_t>(std::size_t(windowSeconds * 10), 1)) {
    // The K-weighting's two stages as BS.1770 states them at 48 kHz, designed again for
    // this rate by the bilinear transform: a high shelf of about +4 dB above 1.5 kHz (the
    // head's effect), then a high pass at 38 Hz.
    const double fs = std::max(rate, 8000);
    {
        const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(M_PI * f0 / fs);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        stages_[0] = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                      (vh - vb * k / q + k * k) / a0, 2.0 * (k * k - 1.0) / a0,
                      (1.0 - k / q + k * k) / a0};
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(M_PI * f0 / fs);
        const double a0 = 1.0 + k / q + k * k;
        stages_[1] = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    }
}

double LoudnessMeter::add(const float* samples, std::size_t frames) {
    return addFrames(samples, frames, 1.0);
}
double LoudnessMeter::add(const double* samples, std::size_t frames) {
    return addFrames(samples, frames, 1.0);
}
double LoudnessMeter::add(const std::int16_t* samples, std::size_t frames) {
    return addFrames(samples, frames, 1.0 / 32768.0);
}
double LoudnessMeter::add(const std::int32_t* samples, std::size_t frames) {
    return addFrames(samples, frames, 1.0 / 2147483648.0);
}

template <typename T>
double LoudnessMeter::addFrames(const T* samples, std::size_t frames, double scale) {
    double peak = 0;
    const auto channels = std::size_t(channels_);
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            double x = double(samples[f * channels + c]) * scale;
            peak = std::max(peak, std::fabs(x));
            // Two stages in transposed direct form II: z holds each stage's two states.
            std::array<double, 8>& z = state_[c];
            for (std::size_t s = 0; s < stages_.size(); ++s) {
                const Biquad& q = stages_[s];
                const double y = q.b0 * x + z[2 * s];
                z[2 * s] = q.b1 * x - q.a1 * y + z[2 * s + 1];
                z[2 * s + 1] = q.b2 * x - q.a2 * y;
                x = y;
            }
            stepSum_ += x * x;
        }
        if (++stepFill_ == stepFrames_)
            endStep();
    }
    return peak;
}

void LoudnessMeter::endStep() {
    steps_[stepCount_ % steps_.size()] = stepSum_ / double(stepFrames_);
    ++stepCount_;
    stepSum_ = 0;
    stepFill_ = 0;
    // Silence would leave the filters' states sinking into denormal numbers, slow on most
    // processors: below any audible level they are simply zero.
    for (std::array<double, 8>& z : state_)
        for (double& v : z)
            if (std::fabs(v) < 1e-20)
                v = 0;
    if (stepCount_ < kStepsPerBlock)
        return;
    const double block = *meanOfLastSteps(kStepsPerBlock);
    blocks_[blockCount_ % blocks_.size()] = block;
    ++blockCount_;
    if (audible(block))
        ++audibleBlocks_;
}

std::optional<double> LoudnessMeter::meanOfLastSteps(std::size_t steps) const {
    if (stepCount_ < steps)
        return std::nullopt;
    double sum = 0;
    for (std::size_t i = 1; i <= steps; ++i)
        sum += steps_[(stepCount_ - i) % steps_.size()];
    return sum / double(steps);
}

std::optional<double> LoudnessMeter::momentary() const {
    const std::optional<double> ms = meanOfLastSteps(kStepsPerBlock);
    return ms && audible(*ms) ? std::optional<double>(lufsOf(*ms)) : std::nullopt;
}

std::optional<double> LoudnessMeter::shortTerm() const {
    const std::optional<double> ms = meanOfLastSteps(kStepsPerShortTerm);
    return ms && audible(*ms) ? std::optional<double>(lufsOf(*ms)) : std::nullopt;
}

std::optional<double> LoudnessMeter::gated() const {
    const std::size_t n = std::min(blockCount_, blocks_.size());
    const auto meanAbove = [&](double gate) -> std::optional<double> {
        double sum = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (audible(blocks_[i]) && lufsOf(blocks_[i]) > gate) {
                sum += blocks_[i];
                ++count;
            }
        return count > 0 ? std::optional<double>(sum / double(count)) : std::nullopt;
    };
    const std::optional<double> ungated = meanAbove(kAbsoluteGate);
    if (!ungated)
        return std::nullopt;
    return lufsOf(*meanAbove(lufsOf(*ungated) + kRelativeGate));
}

double LevelSteering::advance(double seconds, std::optional<double> measured,
                              std::optional<double> momentary, double samplePeak) {
    const double step = kRateDbPerSecond * seconds;
    const double peakDb = samplePeak > 0 ? 20.0 * std::log10(samplePeak) : -200.0;
    peakHoldDb = std::max(peakDb, peakHoldDb - step);
    // Quiet passages and pauses hold the gain: only music near its usual loudness steers.
    if (measured && momentary && *momentary > *measured + LoudnessMeter::kRelativeGate) {
        const double wanted = std::clamp(kTargetLufs - *measured, kMaxCutDb, kMaxBoostDb);
        gainDb += std::clamp(wanted - gainDb, -step, step);
    }
    gainDb = std::min(gainDb, kCeilingDbfs - peakHoldDb);
    return gainDb;
}

} // namespace platform
