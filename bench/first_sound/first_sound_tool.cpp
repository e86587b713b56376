// Small helpers for the first-sound benchmark (run_first_sound.sh), kept out of the shell
// so that their timing is their own and not a shell's:
//
//   first_sound_tool watch
//       Reads signed 16-bit samples from standard input (parec --raw on the null sink's
//       monitor) for as long as they come, and prints "sound EPOCH_US" at the first
//       non-silent sample after at least 100 ms of silence (or after the start) and
//       "quiet EPOCH_US" once 100 ms of silence follow sound (wall-clock microseconds, as
//       bash's $EPOCHREALTIME): one recorder for a whole run, so that the null sink never
//       idles (an idle one renders in 2 s blocks, which a recorder connected just before
//       a request would have to wait out).
//   first_sound_tool now
//       Prints the wall-clock time in microseconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// A null sink renders exact zeros while nothing plays; any player's first block of a sine
// at the lowest volume here is far above this.
constexpr int silenceLimit = 64;

long long epochMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int watch() {
    constexpr std::size_t quietSamples = 4410; // 100 ms at 44.1 kHz, one channel
    short samples[512];
    std::size_t carry = 0;
    unsigned char partial[2];
    bool sounding = false;
    std::size_t silentRun = quietSamples;
    for (;;) {
        unsigned char bytes[sizeof samples];
        std::memcpy(bytes, partial, carry);
        const ssize_t n = read(0, bytes + carry, sizeof bytes - carry);
        if (n <= 0)
            return 0;
        const long long seen = epochMicros();
        const std::size_t total = carry + std::size_t(n);
        const std::size_t whole = total / 2;
        std::memcpy(samples, bytes, whole * 2);
        carry = total % 2;
        std::memcpy(partial, bytes + whole * 2, carry);
        for (std::size_t i = 0; i < whole; ++i) {
            if (std::abs(int(samples[i])) > silenceLimit) {
                if (!sounding && silentRun >= quietSamples) {
                    std::printf("sound %lld\n", seen);
                    std::fflush(stdout);
                    sounding = true;
                }
                silentRun = 0;
            } else if (++silentRun == quietSamples && sounding) {
                std::printf("quiet %lld\n", seen);
                std::fflush(stdout);
                sounding = false;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "watch")
        return watch();
    if (mode == "now") {
        std::printf("%lld\n", epochMicros());
        return 0;
    }
    std::fprintf(stderr, "usage: %s watch | now\n", argv[0]);
    return 2;
}
