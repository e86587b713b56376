#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// The levelling gain learned for each station address, kept in a file of its own in the
// data folder (loudness.txt): a comment line, then one station a line, the most recently
// heard first: the gain in dB with one decimal, a tab, the address as the player was given
// it (UTF-8). At most kMaxStations; the one heard longest ago goes first. Read through the
// file gate at the first question, written whole by the one writer; a line that is no
// entry is left out, an address with a tab or a line break is never stored.
class LearnedGains {
public:
    static constexpr int kMaxStations = 500;
    static constexpr int kMaxAddressLength = 2048;

    explicit LearnedGains(QString path = {}) : path_(std::move(path)) {}
    void setPath(const QString& path);

    std::optional<double> gainFor(const QString& address);
    // Remembers the gain (as the newest) and saves the file; why it could not, or empty.
    QString remember(const QString& address, double gainDb);

private:
    void load();

    QString path_;
    bool loaded_ = false;
    std::vector<std::pair<QString, double>> entries_; // newest first
};

} // namespace platform
