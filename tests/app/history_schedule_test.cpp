// The title history and the schedule as parts of the main window: their Tools entries, start-up
// that reads neither, titles named after the favourite picked, and an alarm that plays the
// favourite as its tray entry does, with the tray's line for the next entry; and Tools > Level
// Loudness, kept in the options and handed to the player.
#include "common/program_options.h"
#include "history/history_window.h"
#include "history/title_history.h"
#include "schedule/schedule.h"
#include "schedule/schedule_window.h"
#include "window_fixture.h"

#include "common/click_label.h"

#include <QMenu>

using window_test::WindowTest;

namespace {

using HistoryAndSchedule = WindowTest;

// Tools must list Title History and Schedule right after Find Stations, and loading the window
// must read neither: history.txt holds one line, yet the history stays empty and the scheduler
// unstarted until each menu entry is triggered.
TEST_F(HistoryAndSchedule, ToolsOffersBothAfterFindStationsAndStartUpReadsNeither) {
    writeFavourites({{"Jazz & Co", "http://127.0.0.1:9/jazz.mp3"}});
    writeData("history.txt", "2024-03-10T07:00:00+01:00\tOld FM\tHeard before\n");
    load();
    const QList<QAction*> entries = window->mnuSettings->actions();
    const qsizetype find = entries.indexOf(window->mnuFindStations);
    ASSERT_GE(find, 0);
    EXPECT_EQ(entries.value(find + 1), window->mnuHistory);
    EXPECT_EQ(entries.value(find + 2), window->mnuSchedule);
    EXPECT_EQ(window->mnuHistory->text(), "Title History…");
    EXPECT_EQ(window->mnuSchedule->text(), "Schedule…");
    EXPECT_TRUE(window->titleHistory().entries().empty()) << "read at start-up";
    EXPECT_FALSE(window->schedule().scheduler().isStarted()) << "read at start-up";
    EXPECT_EQ(window->frmHistory(), nullptr);

    window->mnuHistory->trigger();
    ASSERT_NE(window->frmHistory(), nullptr);
    EXPECT_TRUE(window->frmHistory()->isVisible());
    // Opening the history window is what reads history.txt, so its single line now shows as one
    // entry.
    EXPECT_EQ(window->titleHistory().entries().size(), 1U);
    window->mnuSchedule->trigger();
    ASSERT_NE(window->schedule().window(), nullptr);
    EXPECT_TRUE(window->schedule().window()->isVisible());
    // Likewise, opening the schedule window is what starts the scheduler.
    EXPECT_TRUE(window->schedule().scheduler().isStarted());
    window->close();
    // frmHistory() still returns the window after the main window closes; closing only hides both
    // tool windows.
    EXPECT_FALSE(window->frmHistory()->isVisible());
    EXPECT_FALSE(window->schedule().window()->isVisible());
}

// With levelLoudness=true in korvant.ini, the entry starts checked and levelling is on in the fake
// player, with loudness.txt in the data folder as its gains file. Triggering the entry turns
// levelling off and writes false to the ini at once, as a fresh readProgramOptions shows.
TEST_F(HistoryAndSchedule, LevelLoudnessIsReadFromTheOptionsHandedToThePlayerAndSaved) {
    writeData("korvant.ini", "[General]\nlevelLoudness=true\n");
    load();
    auto* entry = window->mnuSettings->findChild<QAction*>("mnuLevelLoudness");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Level Loudness");
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(player.levelling);
    EXPECT_EQ(player.gainsFile, dataFile("loudness.txt"));
    entry->trigger();
    EXPECT_FALSE(player.levelling);
    EXPECT_FALSE(common::readProgramOptions(dataFile("korvant.ini")).levelLoudness);
}

TEST_F(HistoryAndSchedule, TitlesAreKeptWithTheFavouritesNameOrTheAddresssHost) {
    writeFavourites({{"Jazz & Co", "http://127.0.0.1:9/jazz.mp3"}});
    load();
    // Playing favourite 0 from its tray entry makes the next title be kept under the favourite's
    // name.
    window->mnuSta_Click(0);
    player.titleText = "So What";
    Q_EMIT player.changed();
    player.titleText.clear();                       // a new address has no title yet
    // The address set straight on the player matches no favourite picked, so its title is kept
    // under the address's host.
    player.setURL("http://127.0.0.1:9/tested.mp3"); // the stream tester's way
    player.titleText = "Tested";
    Q_EMIT player.changed();
    const history::HistoryEntries& heard = window->titleHistory().entries();
    // The newest title comes first: heard[1] is "So What", heard[0] is "Tested".
    ASSERT_EQ(heard.size(), 2U);
    EXPECT_EQ(heard[1].station, "Jazz & Co");
    EXPECT_EQ(heard[1].title, "So What");
    EXPECT_EQ(heard[0].station, "127.0.0.1");
}

TEST_F(HistoryAndSchedule, AnAlarmPlaysTheFavouriteAsItsTrayEntryDoesAndTheTrayShowsTheNext) {
    writeFavourites({{"Jazz & Co", "http://127.0.0.1:9/jazz.mp3"}});
    load();
    QAction* next = window->schedule().trayEntry();
    ASSERT_NE(next, nullptr);
    const QList<QAction*> tray = window->mnuMenu->actions();
    // The schedule's tray entry sits right after the Stats entry in the tray menu.
    EXPECT_EQ(tray.indexOf(next), tray.indexOf(window->mnuMenu->mnuStats) + 1);
    window->startSchedule();
    // With the scheduler started but no entries yet, both the tray line and the main window's
    // label stay hidden.
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(window->Frame5->lblNextEntry->isHidden());
    schedule::Entry wake;
    wake.time = QTime::currentTime().addSecs(3 * 3600);
    wake.days = 0x7F;
    // The test takes addEntry's empty result as the entry being accepted; the entry is three hours
    // ahead, so it is the next one.
    ASSERT_EQ(window->schedule().scheduler().addEntry(wake), "");
    EXPECT_TRUE(next->isVisible());
    // The tray caption doubles the '&' so a menu shows it as itself, while the main window's label
    // shows the name unchanged.
    EXPECT_TRUE(next->text().startsWith("Next: Wake with Jazz && Co, "))
        << next->text().toStdString();
    // The main window shows it too; a click there opens the schedule.
    EXPECT_FALSE(window->Frame5->lblNextEntry->isHidden());
    EXPECT_TRUE(window->Frame5->lblNextEntry->text().startsWith("Next: Wake with Jazz & Co, "));
    Q_EMIT window->Frame5->lblNextEntry->clicked();
    ASSERT_NE(window->schedule().window(), nullptr);
    EXPECT_TRUE(window->schedule().window()->isVisible());

    // A wake-up with favourite 0 and a 30-second fade must play it as its tray entry does: the
    // player gets the favourite's address, and the drop-down and status follow.
    window->schedule().actions().wake(0, std::chrono::seconds(30));
    EXPECT_EQ(player.URL(), "http://127.0.0.1:9/jazz.mp3");
    EXPECT_EQ(combo().currentText(), "Jazz & Co");
    EXPECT_EQ(status(), "Status: Streaming Jazz && Co");
    EXPECT_EQ(player.vol, 0) << "a wake-up starts from silence";
    // The wake-up is ended so that it does not run on past the test.
    window->schedule().actions().wakeUp().cancel();
}

} // namespace
