// The title history: its file (cleaned, bounded, never torn by a kill), repeats counted once,
// a flood of titles, the web look-up's address, the exports and the window.
#include "fakes.h"
#include "history/history_export.h"
#include "history/history_window.h"
#include "history/title_history.h"
#include "history/title_search.h"
#include "wait.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using history::HistoryEntry;
using history::TitleHistory;

// A file that cannot be opened yields an empty array, so to the callers a missing file and an
// empty one look the same.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the entries' order, so index 0 is whatever the history holds first, which the tests below
// treat as the newest.
QStringList titlesOf(const history::HistoryEntries& entries) {
    QStringList titles;
    for (const HistoryEntry& e : entries)
        titles << e.title;
    return titles;
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The Dornel folder does not exist yet in the fresh temporary folder, so a save that succeeds
    // must have made it.
    QString path() const { return dir.filePath("Dornel/history.txt"); }
    QTemporaryDir dir;
};

TEST_F(HistoryTest, TitlesComeBackCleanedOnOneLineNewestFirstAndAHandEditedLineIsSkipped) {
    // Markup, a tab, a newline, a right-to-left override and 5000 x's: the expectations below want
    // the markup kept as text, tab and newline turned into spaces, the override dropped and the
    // whole cut to kMaxTitleLength.
    const QString hostile = QString::fromUtf8("<b>Bold</b>\tand\nbroken \u202Egnirts & ") +
                            QString(5000, QLatin1Char('x'));
    {
        TitleHistory h(path());
        EXPECT_TRUE(h.add("First", "Radio A", QDateTime(QDate(2024, 3, 10), QTime(7, 31, 5))));
        EXPECT_TRUE(h.add(hostile, "Radio\tB\n"));
        EXPECT_FALSE(h.add("   ", "Radio A")) << "an empty title is no title";
        EXPECT_EQ(h.saveNow(), "");
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Appends a line with no tab, one with two fields, one whole three-field line and an
    // unterminated two-field line; only the whole line, titled Oldest, is expected back.
    file.write("not a line of ours\n2024-03-10T07:00:00+01:00\tonly two fields\n"
               "2024-03-10T06:00:00+01:00\tRadio C\tOldest\n2024-03-10T05:00:00+01:00\tcut off");
    file.close();

    TitleHistory again(path());
    again.load();
    ASSERT_EQ(again.entries().size(), 3U) << fileBytes(path()).left(400).constData();
    const HistoryEntry& newest = again.entries()[0];
    EXPECT_EQ(newest.station, "Radio B");
    EXPECT_TRUE(newest.title.startsWith("<b>Bold</b> and broken gnirts & x"))
        << newest.title.left(60).toStdString();
    // The 5000 x's push the title past the bound, so its length is exactly the bound.
    EXPECT_EQ(newest.title.size(), history::kMaxTitleLength);
    EXPECT_EQ(again.entries()[1].title, "First");
    // The expectation turns the local time into a fixed offset equal to its own UTC offset, so the
    // ISO string carries that offset and the loaded time must match it.
    EXPECT_EQ(again.entries()[1].began.toString(Qt::ISODate),
              QDateTime(QDate(2024, 3, 10), QTime(7, 31, 5))
                  .toOffsetFromUtc(QDateTime(QDate(2024, 3, 10), QTime(7, 31, 5)).offsetFromUtc())
                  .toString(Qt::ISODate));
    // The appended line sits after the saved ones in the file and comes back last.
    EXPECT_EQ(again.entries()[2].title, "Oldest");
}

TEST_F(HistoryTest, RepeatsCountOnceAndAFloodKeepsTheNewestUpToTheBoundInListAndFile) {
    fakes::FakeMediaPlayer player;
    TitleHistory h(path());
    h.follow(player, [] { return QStringLiteral("Flood FM"); });
    player.setURL("http://127.0.0.1:9/flood.mp3");
    // With a bound of N this is 2N+123 titles, so the list overflows more than twice.
    const int kTitles = 2 * history::kMaxEntries + 123;
    for (int i = 0; i < kTitles; ++i) {
        // Each title announced three times, as stations resend it, and once more after a
        // reconnect to the same address.
        for (int again = 0; again < 3; ++again) {
            player.titleText = QStringLiteral("Title %1").arg(i);
            Q_EMIT player.changed();
        }
        if (i % 500 == 0) {
            // Setting the same address again and re-announcing the current title must not count it
            // again.
            player.setURL(player.URL());
            Q_EMIT player.changed();
        }
    }
    ASSERT_EQ(h.entries().size(), std::size_t(history::kMaxEntries));
    EXPECT_EQ(h.entries().front().title, QStringLiteral("Title %1").arg(kTitles - 1));
    // With a bound of N, the titles kept run from Title N+123, oldest, to Title 2N+122, newest.
    EXPECT_EQ(h.entries().back().title,
              QStringLiteral("Title %1").arg(kTitles - history::kMaxEntries));
    EXPECT_EQ(h.entries().front().station, "Flood FM");
    ASSERT_EQ(h.saveNow(), "");
    const QByteArray saved = fileBytes(path());
    EXPECT_LE(saved.size(), history::kMaxHistoryFileBytes);
    // One line per entry plus the header line.
    EXPECT_EQ(saved.count('\n'), history::kMaxEntries + 1); // and the header
    // Another station may play the same title: that one counts.
    EXPECT_TRUE(h.add(h.entries().front().title, "Other FM"));
    // Right after, the same title on the same station is a repeat and is refused.
    EXPECT_FALSE(h.add(h.entries().front().title, "Other FM"));
}

TEST_F(HistoryTest, AHistoryFileThatCannotBeReadIsNeverSavedOver) {
    // The mkpath call makes a folder at the file's own path, so the history can neither read nor
    // replace it.
    ASSERT_TRUE(QDir().mkpath(path())); // a folder in the file's place
    TitleHistory h(path());
    QStringList problems;
    QObject::connect(&h, &TitleHistory::problemArose, [&](const QString& p) { problems << p; });
    EXPECT_TRUE(h.add("Heard anyway", "Radio A"));
    EXPECT_EQ(h.entries().size(), 1U);
    // The save still reports no failure; the single problem below is raised instead, and the
    // folder is left in place.
    EXPECT_EQ(h.saveNow(), "");
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("folder")) << problems[0].toStdString();
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

// A helper that floods a history and saves it as fast as it can is killed at moments
// neither side chooses: the file is always one whole history, each title following the one
// after it, bounded.
TEST_F(HistoryTest, AKillWhileTheHistoryIsSavedLeavesOneWholeBoundedHistory) {
    QStringList seen;
    for (int round = 0; round < 12; ++round) {
        QProcess flood;
        // Runs the flood helper on this fixture's file. Waiting for its output means "saving" was
        // printed, so at least one whole save exists before the kill.
        flood.start(QStringLiteral(KORVANT_HISTORY_FLOOD), {path()});
        ASSERT_TRUE(flood.waitForReadyRead(15000)) << flood.readAllStandardError().constData();
        // Sleeps between 1 microsecond and just under 60 ms, so the kill falls at a different
        // point of a save each round.
        QThread::usleep(QRandomGenerator::global()->bounded(1, 60000));
        flood.kill(); // SIGKILL to this child's own pid
        ASSERT_TRUE(flood.waitForFinished(5000));

        TitleHistory read(path());
        read.load();
        const QStringList titles = titlesOf(read.entries());
        ASSERT_FALSE(titles.isEmpty());
        ASSERT_LE(titles.size(), history::kMaxEntries);
        const QByteArray bytes = fileBytes(path());
        // Every save writes whole lines, so a file cut short mid-save would lack the final
        // newline.
        ASSERT_TRUE(bytes.endsWith('\n')) << "round " << round << ": a torn last line";
        // Header plus one line per title, so no stray or half line was skipped on load.
        ASSERT_EQ(bytes.count('\n'), titles.size() + 1) << "round " << round;
        for (int i = 1; i < titles.size(); ++i)
            ASSERT_EQ(titles[i - 1].mid(6).toInt(), titles[i].mid(6).toInt() + 1)
                << "round " << round << ", line " << i;
        seen << titles.front();
    }
    seen.removeDuplicates();
    // If all twelve rounds saw the same newest title, the kills never landed while saves were
    // going on, and the test proved nothing.
    EXPECT_GT(seen.size(), 1) << "every kill found the same file";
}

TEST(TitleSearch, TheTitleIsTheWholeQueryValueOnTheEnginesHostOrTheBuildsOwn) {
    const QStringList titles{"AC/DC - Back in Black", "Tom & Jerry = 100% + more #1 ?x=y",
                             QString::fromUtf8("Sigur R\u00f3s \u2013 Hopp\u00edpolla"),
                             "<script>alert(1)</script>"};
    // An unknown engine name falls back to the first engine listed.
    ASSERT_EQ(history::searchEngineNames().front(), history::searchEngineOrDefault("nonsense"));
    for (const QString& engine : history::searchEngineNames()) {
        for (const QString& title : titles) {
            // Passing an empty last argument gives the engine's own address; the two-argument form
            // below uses the build's host instead.
            const QUrl own = history::searchAddress(engine, title, {});
            ASSERT_TRUE(own.isValid());
            EXPECT_EQ(own.scheme(), "https");
            EXPECT_NE(own.host(), "127.0.0.1");
            const QUrlQuery query(own);
            const auto items = query.queryItems(QUrl::FullyDecoded);
            // The title must come back intact as the last query value, however many &, =, %, # or
            // ? it holds.
            EXPECT_EQ(items.back().second, title) << engine.toStdString();
            EXPECT_FALSE(own.toString(QUrl::FullyEncoded).contains(' '));
            // What the program itself builds: in a test build, loopback only.
            EXPECT_EQ(history::searchAddress(engine, title).host(), KORVANT_SEARCH_HOST);
        }
    }
    // KORVANT_SEARCH_HOST is fixed at build time and must point at loopback here.
    EXPECT_TRUE(QString(KORVANT_SEARCH_HOST).startsWith("127.") ||
                QString(KORVANT_SEARCH_HOST) == "localhost")
        << "a test build's searches must stay on loopback";
}

TEST(HistoryExport, CsvQuotesEveryFieldAndDisarmsFormulasTextIsOneLineEach) {
    const QDateTime t(QDate(2024, 3, 10), QTime(7, 31, 5), Qt::OffsetFromUTC, 3600);
    // The fields are time, station, title. The second entry has an empty station and a title
    // starting with a minus sign.
    const QList<HistoryEntry> entries{{t, "Radio \"Q\"", "=HYPERLINK(\"x\")"},
                                      {t, "", "-1, plain"}};
    // Each field is quoted and inner quotes are doubled. Titles starting with = or - get a leading
    // apostrophe. Lines end in CRLF, and the time is written as clock time without its offset.
    EXPECT_EQ(history::exportBytes(entries, history::ExportFormat::Csv),
              "\"Time\",\"Station\",\"Title\"\r\n"
              "\"2024-03-10 07:31:05\",\"Radio \"\"Q\"\"\",\"'=HYPERLINK(\"\"x\"\")\"\r\n"
              "\"2024-03-10 07:31:05\",\"\",\"'-1, plain\"\r\n");
    // Text form is time, two spaces, title, then the station in parentheses; an empty station
    // leaves off the parentheses.
    EXPECT_EQ(history::exportBytes(entries, history::ExportFormat::Text),
              "2024-03-10 07:31:05  =HYPERLINK(\"x\")  (Radio \"Q\")\n"
              "2024-03-10 07:31:05  -1, plain\n");
}

TEST_F(HistoryTest, TheWindowFiltersCopiesLooksUpKeepsTheEngineAndExportsWhatItShows) {
    TitleHistory h(path());
    for (const auto& [title, station] : {std::pair{"Blue in Green", "Jazz FM"},
                                         {"<i>So What</i>", "Jazz FM"},
                                         {"Bohemian Rhapsody", "Rock FM"}})
        h.add(title, station);
    fakes::FakeShell shell;
    const QString options = dir.filePath("Dornel/korvant.ini");
    history::HistoryWindow w({h, shell, options, {}});
    EXPECT_EQ(w.lstTitles->model()->rowCount(), 3);
    // Column 2 holds the title, and row 0 is the last one added.
    EXPECT_EQ(w.lstTitles->model()->index(0, 2).data().toString(), "Bohemian Rhapsody");

    // Matches the station Jazz FM regardless of case. The later "All Blues (JAZZ edit)" on Rock FM
    // matches through its title, so titles are searched too.
    w.txtFilter->setText("jazz");
    ASSERT_EQ(w.shownEntries().size(), 2);
    EXPECT_EQ(w.lstTitles->model()->index(0, 2).data().toString(), "<i>So What</i>");
    // Titles arriving while filtered go where they belong.
    h.add("All Blues (JAZZ edit)", "Rock FM");
    h.add("Stairway", "Rock FM");
    EXPECT_EQ(w.shownEntries().size(), 3);

    // Shown newest first: All Blues, So What, Blue in Green, so row 1 is So What, copied with its
    // markup as is.
    w.lstTitles->selectRow(1);
    w.copySelected();
    EXPECT_EQ(QApplication::clipboard()->text(), "<i>So What</i>");

    w.cmbEngine->setCurrentIndex(w.cmbEngine->findText("MusicBrainz"));
    // setCurrentIndex does not emit activated, which is only sent on user choice, so the test
    // sends it to make the window store the engine.
    Q_EMIT w.cmbEngine->activated(w.cmbEngine->currentIndex());
    EXPECT_EQ(QSettings(options, QSettings::IniFormat).value("titleSearchEngine").toString(),
              "MusicBrainz");
    w.lookUpSelected();
    ASSERT_EQ(shell.launches.size(), 1U);
    const QString command = shell.launches[0].first;
    ASSERT_TRUE(command.startsWith("explorer ")) << command.toStdString();
    // The mid(9) call drops the nine characters of "explorer " before the address.
    EXPECT_EQ(QUrlQuery(QUrl(command.mid(9))).queryItemValue("query", QUrl::FullyDecoded),
              "<i>So What</i>");

    const QString exported = dir.filePath("out.csv");
    // Replaces the file dialog so the export goes straight to a known CSV path.
    w.chooseExportFile = [&](QWidget*) {
        return history::HistoryWindow::ExportTarget{exported, history::ExportFormat::Csv};
    };
    w.exportShown();
    // A header plus the three filtered rows, so only what the window shows is exported.
    EXPECT_EQ(fileBytes(exported).count("\r\n"), 4) << fileBytes(exported).constData();

    // A window made later shows the engine kept.
    history::HistoryWindow later({h, shell, options, {}});
    // The engine comes back from the options file the first window wrote.
    EXPECT_EQ(later.cmbEngine->currentText(), "MusicBrainz");
}

} // namespace
