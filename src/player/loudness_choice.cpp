/*
 * Builds the checkable "Level Loudness" menu entry. It reads the saved choice from the options
 * file and hands it, with the learned gains' file, to the player at once. Each toggle then tells
 * the player and saves the choice, reporting a failed save through the caller's callback.
 */
#include "player/loudness_choice.h"

#include "common/program_options.h"
#include "platform/media_player.h"

#include <QAction>
#include <QMenu>

namespace player {

QAction* addLevellingEntry(
    QMenu* menu, QAction* before, platform::MediaPlayer& player, const QString& dataFolder,
    std::function<void(const QString& fileName, const QString& why)> reportSaveFailure) {
    const QString options = dataFolder + QLatin1String(common::kOptionsFileName);
    const QString gains = dataFolder + QLatin1String(kLoudnessFileName);
    auto* entry = new QAction(QMenu::tr("Level Loudness"), menu);
    entry->setObjectName("mnuLevelLoudness");
    entry->setCheckable(true);
    entry->setChecked(common::readProgramOptions(options).levelLoudness);
    // The entry is checked before the toggled connection exists, so no handler runs for the saved
    // state; the player has to be told here.
    player.setLevelling(entry->isChecked(), gains);
    menu->insertAction(before, entry);
    QObject::connect(entry, &QAction::toggled, menu,
                     [&player, options, gains, report = std::move(reportSaveFailure)](bool on) {
                         player.setLevelling(on, gains);
                         // The choice holds for this run either way.
                         const QString why = common::saveLevelLoudness(options, on);
                         // An empty reason means the save worked; without a callback a failure
                         // goes unreported.
                         if (!why.isEmpty() && report)
                             report(QLatin1String(common::kOptionsFileName), why);
                     });
    return entry;
}

} // namespace player
