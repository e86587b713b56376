#pragma once

#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace platform {
class MediaPlayer;
}

namespace player {

// The file beside the program's options that keeps the gain learned for each station.
inline constexpr const char* kLoudnessFileName = "loudness.txt";

// Tools > "Level Loudness": a checkable entry put in the menu before `before`, read from
// the options file at once and handed to the player (with the learned gains' file), saved
// to the options file whenever it is toggled. reportSaveFailure names the file and why.
QAction* addLevellingEntry(
    QMenu* menu, QAction* before, platform::MediaPlayer& player, const QString& dataFolder,
    std::function<void(const QString& fileName, const QString& why)> reportSaveFailure);

} // namespace player
