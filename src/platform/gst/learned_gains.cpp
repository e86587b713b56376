#include "platform/gst/learned_gains.h"

#include "common/file_gate.h"
#include "common/quoted_fields.h"

#include <QByteArrayList>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr char kHeader[] = "# Korvant Lite: the loudness levelling gain (dB) of each station, "
                           "a tab, its address; the most recently heard first\n";

bool storable(const QString& address) {
    return !address.isEmpty() && address.size() <= LearnedGains::kMaxAddressLength &&
           std::none_of(address.begin(), address.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

void LearnedGains::setPath(const QString& path) {
    if (path == path_)
        return;
    path_ = path;
    loaded_ = false;
    entries_.clear();
}

void LearnedGains::load() {
    if (loaded_ || path_.isEmpty())
        return;
    loaded_ = true;
    const common::FileBytes file = common::readFile(path_, common::FileKind::LoudnessGains);
    QByteArrayList lines = file.bytes.split('\n');
    // A file cut at the gate's cap ends in a cut line.
    if (file.bytes.size() >= common::fileRule(common::FileKind::LoudnessGains).cap)
        lines.removeLast();
    for (const QByteArray& line : lines) {
        const qsizetype tab = line.indexOf('\t');
        if (line.startsWith('#') || tab < 0)
            continue;
        bool ok = false;
        const double gain = line.left(tab).toDouble(&ok);
        const QString address = QString::fromUtf8(line.mid(tab + 1));
        if (ok && std::isfinite(gain) && storable(address) && !gainFor(address) &&
            entries_.size() < std::size_t(kMaxStations))
            entries_.emplace_back(address, gain);
    }
}

std::optional<double> LearnedGains::gainFor(const QString& address) {
    load();
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const auto& e) { return e.first == address; });
    return it != entries_.end() ? std::optional<double>(it->second) : std::nullopt;
}

QString LearnedGains::remember(const QString& address, double gainDb) {
    if (path_.isEmpty() || !storable(address) || !std::isfinite(gainDb))
        return {};
    load();
    std::erase_if(entries_, [&](const auto& e) { return e.first == address; });
    entries_.insert(entries_.begin(), {address, std::round(gainDb * 10) / 10});
    if (entries_.size() > std::size_t(kMaxStations))
        entries_.resize(std::size_t(kMaxStations));
    QByteArray bytes(kHeader);
    for (const auto& [station, gain] : entries_)
        bytes += QByteArray::number(gain, 'f', 1) + '\t' + station.toUtf8() + '\n';
    return common::saveFileAtomically(path_, bytes);
}

} // namespace platform
