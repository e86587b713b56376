// The schedule over a fake player, with both clocks moved by hand: its file across runs, a
// wake-up that fades in or gives way to the tone (and says why), a timed recording, a stop,
// what it tells, the window with its next entry, and the autostart entry.
#include "environment.h"
#include "fakes.h"
#include "schedule/autostart.h"
#include "schedule/schedule.h"
#include "schedule/schedule_window.h"
#include "schedule/wake_tone.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

#include "wait.h"

namespace {

using schedule::Action;
using schedule::Entry;

// Built once on first use and handed through the zone clock to every Schedule the fixture makes.
const QTimeZone& berlin() {
    static const QTimeZone zone("Europe/Berlin");
    return zone;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one compare the
// same.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every day at 07:00; fadeSeconds and minutes default to 10 and 1 for tests that do not care about
// them.
Entry entry(Action action, int slot, int fadeSeconds = 10, int minutes = 1) {
    Entry e;
    e.time = QTime(7, 0);
    e.days = 0x7F;
    e.slot = slot;
    e.action = action;
    e.fadeSeconds = fadeSeconds;
    e.minutes = minutes;
    return e;
}

class ScheduleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(berlin().isValid()) << "the time zone data is missing";
        // The clock is set before make(), so the wall-clock lambda never returns a null time, even
        // while the schedule is being built. Monday 06:50 is ten minutes before the entries'
        // 07:00.
        setClock("2024-03-11 06:50");
        make();
    }
    // Can be called again to stand for a restart: the new Schedule replaces the old one in the
    // unique_ptr and reads the same directory, while the fake player, both clocks and the notices
    // carry over.
    void make() {
        schedule::Schedule::Hooks hooks;
        // Playing a slot only points the fake player at that slot's address; the player's state
        // stays whatever the test sets.
        hooks.playSlot = [this](int slot) { player.setURL(urls[slot]); };
        hooks.slotNames = [this] { return names; };
        hooks.slotUrls = [this] { return urls; };
        hooks.recordingRequest = [] {
            return platform::MediaPlayer::RecordingRequest{"/music", "Radio X", false};
        };
        // Kept in the temporary directory, so the start-at-login option the window writes can be
        // read back with QSettings.
        hooks.optionsFile = dir.filePath("Dornel/korvant.ini");
        hooks.program = "/opt/korvant/korvant";
        // The clock lambdas read the fixture's fields each time they are called, so setClock and
        // after move the schedule's view without rebuilding it. The tone lambda ignores its
        // QString* and always names /tmp/tone.wav, the address the tone tests look for.
        schedule = std::make_unique<schedule::Schedule>(
            player, dir.filePath("Dornel/"), hooks,
            schedule::Schedule::Clocks{[this] { return wall; }, [] { return berlin(); },
                                       [this] { return steady; },
                                       [](QString*) { return QStringLiteral("/tmp/tone.wav"); }});
        // Each notice is kept as "summary: body", which the tests match with startsWith, contains
        // and endsWith.
        QObject::connect(schedule.get(), &schedule::Schedule::notice,
                         [this](const QString& s, const QString& b) { notices << s + ": " + b; });
    }
    void setClock(const char* local) {
        // Same split as the plan test: the date from the first ten characters and HH:mm from the
        // twelfth on, read in Berlin and kept as UTC.
        const QString s = QString::fromLatin1(local);
        wall = QDateTime(QDate::fromString(s.left(10), Qt::ISODate),
                         QTime::fromString(s.mid(11), "HH:mm"), berlin())
                   .toUTC();
    }
    // The wall clock reads `local` and the schedule looks at it.
    void at(const char* local) {
        setClock(local);
        // Entries are looked at only here, so nothing fires between readings unless a test calls
        // at().
        schedule->scheduler().check();
    }
    // The steady clock moves on and the wake-up catches up with it.
    void after(qint64 ms) {
        // Only this moves the steady clock, which is separate from the wall clock, so fades and
        // deadlines advance only through it. after(0) lets the wake-up see a state change without
        // any time passing.
        steady += ms;
        schedule->actions().wakeUp().tick();
    }
    void sounds() {
        // Stands for the station starting to sound; emitting changed() lets whatever follows the
        // player see the new state.
        player.state = platform::psPlaying;
        Q_EMIT player.changed();
    }

    QTemporaryDir dir;
    fakes::FakeMediaPlayer player;
    QDateTime wall;
    qint64 steady = 1000;
    // Ten slots. Slot 2 has neither a name nor an address, which one wake-up row uses to reach the
    // "favourite 3 has no address" reason.
    QStringList names{"Radio X", "Dead FM", "", "", "", "", "", "", "", ""};
    QStringList urls{
        "http://127.0.0.1:9/x.mp3", "http://127.0.0.1:9/dead.mp3", "", "", "", "", "", "", "", ""};
    QStringList notices;
    std::unique_ptr<schedule::Schedule> schedule;
};

TEST_F(ScheduleTest, EntriesAndTheDaysTheyFiredForOutliveARestartAndForeignLinesAreKept) {
    const QString path = dir.filePath("Dornel/schedule.txt");
    // Made by hand because the file is written before the schedule has saved anything.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Dornel")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A line the schedule cannot read; it must be reported through problem() and survive later
    // saves.
    file.write("a line from a later version\n");
    file.close();
    schedule->start();
    EXPECT_FALSE(schedule->scheduler().problem().isEmpty()) << "the foreign line is told of";
    // An empty string means the entry was added and saved.
    ASSERT_EQ(schedule->scheduler().addEntry(entry(Action::Stop, 0)), "");
    at("2024-03-11 07:00");
    // Nothing was playing, so the Stop entry has nothing to stop, yet it still sends exactly one
    // notice.
    ASSERT_EQ(player.calls.count("stop"), 0) << "nothing played, nothing to stop";
    ASSERT_EQ(notices.size(), 1);

    // The program starts again within the grace: the day has had its entry.
    make();
    // The wall clock still reads 07:00. The reloaded lastFired of 2024-03-11 keeps the entry from
    // firing twice, so the notice count stays at one.
    schedule->start();
    ASSERT_EQ(schedule->scheduler().entries().size(), 1);
    EXPECT_EQ(schedule->scheduler().entries()[0].lastFired, QDate(2024, 3, 11));
    EXPECT_EQ(notices.size(), 1);
    // A day later at 09:00, past the grace, the day is reported as missed and the stop is not run.
    at("2024-03-12 09:00"); // a day when the program started late
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(notices.back().startsWith("Missed: Stop playback: It was due at 07:00"))
        << notices.back().toStdString();
    EXPECT_EQ(player.calls.count("stop"), 0);
    ASSERT_EQ(schedule->scheduler().removeEntry(0), "");
    // Saving after the removal keeps the foreign line at the end of the file.
    EXPECT_TRUE(fileBytes(path).endsWith("a line from a later version\n"))
        << fileBytes(path).constData();

    // A file larger than any schedule is read no further and never saved over.
    const QByteArray huge(schedule::kMaxScheduleFileBytes + 10, 'x');
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(huge);
    file.close();
    make();
    schedule->start();
    EXPECT_FALSE(schedule->scheduler().problem().isEmpty());
    // Its result is ignored; what matters is that the file still holds exactly the oversized bytes
    // afterwards.
    schedule->scheduler().addEntry(entry(Action::Stop, 0));
    EXPECT_EQ(fileBytes(path), huge);
}

TEST_F(ScheduleTest, AWakeUpStartsSilentUnmutedAndFadesToTheVolumeOnceTheStationSounds) {
    // Muted at 60, so the test can see the wake-up unmute the player and start from zero.
    player.vol = 60;
    player.muted = true;
    schedule->start();
    schedule->scheduler().addEntry(entry(Action::Wake, 0, 10));
    at("2024-03-11 07:00");
    ASSERT_EQ(player.URL(), urls[0]);
    EXPECT_FALSE(player.muted);
    EXPECT_EQ(player.vol, 0);
    // Five seconds of connecting without sound leave the volume at zero, because the fade has not
    // begun.
    after(5000); // still connecting: silent
    EXPECT_EQ(player.vol, 0);
    sounds();
    // The fade starts from this tick, so the steps below are measured from the first sound.
    after(0);
    std::vector<int> levels;
    for (int step = 0; step < 10; ++step) {
        after(1000);
        levels.push_back(player.vol);
    }
    // Linear toward the user's 60 over the 10-second fade: after 3 s, 60 × 3 / 10 = 18. At 10 s it
    // reaches 60 and the wake-up ends.
    EXPECT_EQ(levels, (std::vector<int>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}));
    EXPECT_FALSE(schedule->actions().wakeUp().isActive());
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.back().startsWith("Alarm: Radio X")) << notices.back().toStdString();
    EXPECT_EQ(schedule->note(), "Alarm: Radio X");
}

TEST_F(ScheduleTest, AStationThatDoesNotSoundGivesWayToTheToneAndTheReasonIsTold) {
    struct Row {
        const char* name;
        int slot;
        std::function<void()> meanwhile; // what the station does
        qint64 waitMs;
        const char* reason;
    };
    const Row rows[] = {
        {"silent for 20 s", 1, [] {}, schedule::WakeUp::kSoundDeadlineMs,
         "did not sound within 20 s (Connecting to 127.0.0.1...)"},
        {"gives up", 1,
         [this] {
             player.state = platform::psReady;
             player.statusText = "Connection refused";
             Q_EMIT player.changed();
         },
         0, "Connection refused"},
        {"no address in the slot", 2, [] {}, 0, "favourite 3 has no address"},
    };
    for (const Row& row : rows) {
        // Reset for each row, so every row starts connecting with the status text that the first
        // reason quotes.
        player.setURL({});
        player.statusText = "Connecting to 127.0.0.1...";
        player.state = platform::psTransitioning;
        notices.clear();
        // Called directly rather than through an entry, so no wall-clock reading is involved.
        schedule->actions().wake(row.slot, std::chrono::seconds(10));
        if (row.waitMs > 0) {
            // At 100 ms short of the deadline, the station must still be playing and not the tone;
            // the last 100 ms come after meanwhile().
            after(row.waitMs - 100);
            EXPECT_NE(player.URL(), "/tmp/tone.wav") << row.name << ": too soon";
        }
        // Rows with zero wait expect the tone within a single 100 ms tick, well before the
        // deadline.
        row.meanwhile();
        after(100);
        EXPECT_EQ(player.URL(), "/tmp/tone.wav") << row.name;
        EXPECT_TRUE(schedule->actions().wakeUp().playsTone()) << row.name;
        ASSERT_FALSE(notices.isEmpty()) << row.name;
        EXPECT_TRUE(notices.back().contains(row.reason)) << notices.back().toStdString();
        EXPECT_TRUE(notices.back().contains("wake-up tone plays instead"));
        // The notice's body equals note(), so the media widgets show the same reason.
        EXPECT_TRUE(notices.back().endsWith(": " + schedule->note()))
            << "told to the media widgets";
        // Ends this wake-up, so the next row starts with none active.
        schedule->actions().wakeUp().cancel();
    }
}

TEST_F(ScheduleTest, TheToneGoesOnUntilTheUserStopsItAndTheUserEndsAFade) {
    player.state = platform::psTransitioning;
    schedule->actions().wake(1, std::chrono::seconds(10));
    after(schedule::WakeUp::kSoundDeadlineMs);
    ASSERT_TRUE(schedule->actions().wakeUp().playsTone());
    // The number of addresses given to the player so far; the checks below compare against it to
    // see whether another one was opened.
    const qsizetype opened = player.urls.size();
    sounds();
    // The tone runs its full length, and then the player stops on its own.
    after(qint64(schedule::kToneSeconds * 1000));
    player.state = platform::psStopped; // played to its end
    Q_EMIT player.changed();
    EXPECT_EQ(player.urls.size(), opened + 1) << "the tone was not played again";
    sounds();
    after(3000);
    // A Stop while the tone plays ends the wake-up without opening anything more.
    player.state = platform::psStopped; // the user's Stop
    Q_EMIT player.changed();
    EXPECT_EQ(player.urls.size(), opened + 1);
    EXPECT_FALSE(schedule->actions().wakeUp().isActive());

    // During a fade, the user's own volume stays; a Stop gives theirs back.
    player.vol = 80;
    player.state = platform::psTransitioning;
    schedule->actions().wake(0, std::chrono::seconds(10));
    sounds();
    after(2000);
    // A volume the user sets mid-fade ends the fade: two seconds later it is still 33 and the
    // wake-up is over.
    player.settings().setVolume(33);
    after(2000);
    EXPECT_EQ(player.vol, 33);
    EXPECT_FALSE(schedule->actions().wakeUp().isActive());
    player.vol = 80;
    // The wake-up drops the volume to zero, as the first wake-up test shows; a Stop before any
    // sound restores the 80 set just above.
    schedule->actions().wake(0, std::chrono::seconds(10));
    player.state = platform::psStopped;
    Q_EMIT player.changed();
    EXPECT_EQ(player.vol, 80);
}

TEST_F(ScheduleTest, ATimedRecordingPlaysRecordsForItsTimeThenStopsWhatItStarted) {
    player.takesRecordings = true;
    player.state = platform::psTransitioning;
    schedule->actions().record(0, std::chrono::milliseconds(300));
    // The address comes first, then a recording with the fields of recordingRequest joined by "|",
    // with false shown as 0.
    EXPECT_EQ(player.calls, (QStringList{"URL=" + urls[0], "record=/music|Radio X|0"}));
    EXPECT_TRUE(schedule->actions().isRecording());
    EXPECT_EQ(schedule->note(), "Recording Radio X (scheduled)");
    // Its time counts from the first sound.
    testsupport::waitFor([] { return false; }, 400);
    // The 400 ms that just passed in real time is longer than the 300 ms asked for, yet the
    // recording goes on because nothing has sounded yet.
    EXPECT_TRUE(schedule->actions().isRecording());
    sounds();
    ASSERT_TRUE(testsupport::waitFor([&] { return !schedule->actions().isRecording(); }));
    // After the first two calls, only record-stop and stop follow: the schedule ends its recording
    // and then the playback it started.
    EXPECT_EQ(player.calls.mid(2), (QStringList{"record-stop", "stop"}));
    EXPECT_TRUE(notices.back().startsWith("Recorded Radio X")) << notices.back().toStdString();

    // One the user was listening to plays on; one that ends early says so.
    player.calls.clear();
    // Already playing, so record() records what is playing and later leaves it playing.
    player.state = platform::psPlaying;
    schedule->actions().record(0, std::chrono::minutes(5));
    // The error text is set before the recording stops, so the ending shows as a failure the
    // notice can quote.
    player.recordingState.error = "The disk is full";
    player.stopRecording();
    EXPECT_FALSE(schedule->actions().isRecording());
    EXPECT_TRUE(notices.back().contains("The disk is full")) << notices.back().toStdString();
    EXPECT_FALSE(player.calls.contains("stop"));
    EXPECT_FALSE(player.calls.contains("URL=" + urls[0]));

    // The stop entry; its note lasts until something plays.
    player.state = platform::psPlaying;
    // The note appears once the player reports stopped and clears when anything plays again.
    schedule->actions().stop();
    EXPECT_EQ(player.calls.back(), "stop");
    player.state = platform::psStopped;
    Q_EMIT player.changed();
    EXPECT_EQ(schedule->note(), "Stopped by the schedule");
    player.state = platform::psPlaying;
    Q_EMIT player.changed();
    EXPECT_EQ(schedule->note(), "");
}

TEST_F(ScheduleTest, TheWindowAddsChangesAndSwitchesEntriesAndTheTrayShowsTheNext) {
    QMenu tray;
    QAction* status = tray.addAction("Status:");
    schedule->addTrayEntry(&tray, status);
    schedule->start();
    ASSERT_FALSE(schedule->trayEntry()->isVisible()) << "no entries, no line";
    schedule->showWindow(nullptr);
    schedule::ScheduleWindow& w = *schedule->window();
    // Stations are listed by slot number, counted from one, with their names.
    EXPECT_EQ(w.cmbStation->itemText(0), "1. Radio X");
    w.tmeTime->setTime(QTime(7, 30));
    w.cmbAction->setCurrentIndex(w.cmbAction->findText("Wake"));
    // No days were chosen, so the entry gets 0x1F, the five low bits.
    w.addFromForm();
    ASSERT_EQ(schedule->scheduler().entries().size(), 1);
    EXPECT_EQ(schedule->scheduler().entries()[0].days, 0x1FU) << "weekdays unless chosen";
    // The wall clock still reads Monday 06:50, so 07:30 is today.
    EXPECT_EQ(w.lblNext->text(), "Next: Wake with Radio X, today 07:30");
    EXPECT_TRUE(schedule->trayEntry()->isVisible());
    EXPECT_EQ(schedule->trayEntry()->text(), "Next: Wake with Radio X, today 07:30");

    w.cmbAction->setCurrentIndex(w.cmbAction->findText("Record"));
    w.spnMinutes->setValue(45);
    w.tmeTime->setTime(QTime(6, 0));
    // Changes the selected entry in place. 06:00 has already passed at 06:50, so the next run is
    // tomorrow.
    w.applyToSelected();
    EXPECT_EQ(schedule->trayEntry()->text(), "Next: Record Radio X for 45 min, tomorrow 06:00");
    w.lstEntries->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    // Unchecking reaches the scheduler later, hence the wait rather than a direct check.
    ASSERT_TRUE(testsupport::waitFor([&] { return !schedule->scheduler().entries()[0].enabled; }));
    EXPECT_EQ(w.lblNext->text(), "Next: nothing scheduled");

    // Start at login: the option and the entry, on and off again.
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.filePath("config"));
    // XDG_CONFIG_HOME points into the temporary directory for the rest of this test, so the
    // autostart entry is written there.
    w.chkStartAtLogin->setChecked(true);
    EXPECT_TRUE(QFile::exists(schedule::autostartFile()));
    // The option goes to the optionsFile given in the hooks.
    EXPECT_TRUE(QSettings(dir.filePath("Dornel/korvant.ini"), QSettings::IniFormat)
                    .value("startAtLogin")
                    .toBool());
    w.chkStartAtLogin->setChecked(false);
    EXPECT_FALSE(QFile::exists(schedule::autostartFile()));
    w.removeSelected();
    EXPECT_TRUE(schedule->scheduler().entries().isEmpty());
    w.close();
}

TEST(Autostart, TheEntryStartsThisProgramInTheTrayWhateverItsPathHolds) {
    QTemporaryDir dir;
    const testsupport::ScopedEnv config("XDG_CONFIG_HOME", dir.filePath("config"));
    // A path with spaces, quotes, $, a backtick, a backslash and %, each of which needs escaping
    // in a desktop entry.
    const QString program = dir.filePath("a \"b\" $c `d` e\\f 1%/korvant");
    // Traced: "b" becomes \"b\" for Exec and then \\"b\\" as a string value; e\f becomes e\\f and
    // then e\\\\f; 1% becomes 1%%. The expected text below is a raw string, so it holds these
    // characters literally, and the program is run with --tray.
    ASSERT_EQ(schedule::setStartAtLogin(true, program), "");
    const QByteArray entry =
        fileBytes(dir.filePath("config/autostart/org.korvant.KorvantLite.desktop"));
    // Quoted for the Exec line (\" \$ \` \\), then escaped as a string value (\\), and %%.
    EXPECT_TRUE(entry.contains("\nExec=\"" + dir.path().toUtf8() +
                               R"(/a \\"b\\" \\$c \\`d\\` e\\\\f 1%%/korvant" --tray)" + "\n"))
        << entry.constData();
    // The validator runs only where it is installed; elsewhere only the Exec line is checked.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.start("desktop-file-validate",
                       {dir.filePath("config/autostart/org.korvant.KorvantLite.desktop")});
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    }
    // A path with a newline produces no entry at all.
    EXPECT_TRUE(schedule::autostartEntry("/opt/line\nbreak/korvant").isEmpty());
    ASSERT_EQ(schedule::setStartAtLogin(false, program), "");
    EXPECT_FALSE(QFile::exists(schedule::autostartFile()));
    // Something else in its place is no entry of ours.
    ASSERT_TRUE(QDir().mkpath(schedule::autostartFile()));
    EXPECT_NE(schedule::setStartAtLogin(false, program), "");
    EXPECT_TRUE(QFileInfo(schedule::autostartFile()).isDir());
}

} // namespace
