// Save Settings and Save List: the bytes written, what the window shows afterwards, and
// a save that cannot be made.
#include "fake_playlist_chooser.h"
#include "window_fixture.h"

#include "links/frm_pindle.h"
#include "links/links.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace window_test;
using Saving = WindowTest;

// 22 bytes: five quoted fields of 0, 2, 2, 0 and 2 characters give 6 characters plus 10 quotes,
// then 4 commas and CR LF.
TEST_F(Saving, SaveSettingsWithEverythingEmptyAndOffWritesTwentyTwoBytes) {
    auto& w = load();
    // Opens the options panel so that the test can see the save close it again: the menu item ends
    // up unchecked and the window width ends up at 622.
    w.mnuStartops->trigger();
    // Emitting the button's signal, rather than calling the handler, also covers the connection
    // between button and handler.
    Q_EMIT w.Frame4->Command1->clicked();
    // Field order, from this test and the next: default favourite address, tray option, stream
    // option, default favourite name, then a fifth field written as "no".
    EXPECT_EQ(dataBytes("Drlsets.ini"), QByteArray("\"\",\"no\",\"no\",\"\",\"no\"\r\n"));
    EXPECT_EQ(w.width(), 622);
    EXPECT_FALSE(w.mnuStartops->isChecked());
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Saving, SaveSettingsWritesTheOptionsAndShowsThemAtOnceWithoutActingOnThem) {
    // "Yes" is capitalised here, but the save below writes "yes": option values are written in
    // lower case whatever case was read.
    writeSettings(settingsFields("old-url", "Yes", "no", "Old"));
    auto& w = load();
    w.mnuStartops->trigger();
    w.Frame4->chkAtray->setChecked(true);
    w.Frame4->chkAstream->setChecked(true);
    // Leading and trailing blanks and a comma must survive inside the quotes, unchanged.
    w.Frame4->txtAbfavname->setText(" Rock, Pop ");
    w.Frame4->txtAbfavurl->setText("http://127.0.0.1:1/a,b");
    w.Command1_Click();

    EXPECT_EQ(dataBytes("Drlsets.ini"),
              QByteArray("\"http://127.0.0.1:1/a,b\",\"yes\",\"yes\",\" Rock, Pop \",\"no\"\r\n"));
    EXPECT_EQ(w.Frame5->lblAtraydisplay->text(), "ON");
    // An option that is on is shown as ON in pure green.
    EXPECT_EQ(textColour(w.Frame5->lblAtraydisplay), QColor(0, 255, 0));
    EXPECT_EQ(w.Frame5->lblAstreamdisplay->text(), "ON");
    EXPECT_EQ(w.Frame5->lblFavdisplay->text(), " Rock, Pop ");
    EXPECT_EQ(w.width(), 622);
    EXPECT_FALSE(w.mnuStartops->isChecked());
    EXPECT_TRUE(player.calls.isEmpty()) << "options apply at the next start-up";
    EXPECT_TRUE(area.calls.empty());

    // The next start-up reads back what was saved.
    window.reset();
    // Only this second start-up acts on the saved options: the player receives the saved address
    // exactly once.
    auto& again = load();
    EXPECT_EQ(again.Frame4->txtAbfavname->text(), " Rock, Pop ");
    EXPECT_EQ(again.Frame4->txtAbfavurl->text(), "http://127.0.0.1:1/a,b");
    EXPECT_EQ(player.urls, QStringList({"http://127.0.0.1:1/a,b"}));
}

TEST_F(Saving, SaveSettingsTurnsAnOptionOffAgainInBlack) {
    writeSettings(settingsFields("u", "yes", "yes", "n"));
    area.available = false; // keep the window out of the tray
    auto& w = load();
    w.Frame4->chkAtray->setChecked(false);
    w.Frame4->chkAstream->setChecked(false);
    w.Command1_Click();
    // Turning the options off shows OFF in black, and both options are written as lower-case "no".
    EXPECT_EQ(w.Frame5->lblAtraydisplay->text(), "OFF");
    EXPECT_EQ(textColour(w.Frame5->lblAtraydisplay), QColor(0, 0, 0));
    EXPECT_EQ(w.Frame5->lblAstreamdisplay->text(), "OFF");
    EXPECT_EQ(dataBytes("Drlsets.ini"), QByteArray("\"u\",\"no\",\"no\",\"n\",\"no\"\r\n"));
}

// Each test here starts with the window loaded against a data folder that cannot be created,
// because a regular file sits where its parent should be.
class FailedSave : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A regular file where the data folder's parent should be: no save can succeed.
        const QString blocker = tmp.filePath("blocker");
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a file, not a folder");
        file.close();
        // The fixture's data folder is set before load() so that the window picks it up at
        // start-up.
        folder = blocker + "/Dornel/";
        load();
    }
    // Checks for exactly one warning, with the program's caption and icon and the named file in
    // the prompt, and checks that the blocking file and the temporary folder are unchanged.
    void expectOneWarningNaming(const QString& fileName) {
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_TRUE(messages.shown[0].prompt.contains(fileName))
            << messages.shown[0].prompt.toStdString();
        EXPECT_EQ(messages.shown[0].caption, "Korvant Lite");
        EXPECT_EQ(messages.shown[0].icon, platform::MessageBox::Icon::Warning);
        QFile blocker(tmp.filePath("blocker"));
        ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
        EXPECT_EQ(blocker.readAll(), QByteArray("a file, not a folder"));
        // Hidden entries are listed too, so a leftover temporary file would fail the check even if
        // its name began with a dot.
        EXPECT_EQ(
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"blocker"}))
            << "nothing half-written is left behind";
    }
};

TEST_F(FailedSave, SaveSettingsWarnsNamingTheSettingsFile) {
    window->Frame4->txtAbfavname->setText("Kept In The Panel");
    window->Command1_Click();
    expectOneWarningNaming("Drlsets.ini");
    // A failed save must not clear or reset what the user typed.
    EXPECT_EQ(window->Frame4->txtAbfavname->text(), "Kept In The Panel");
}

TEST_F(FailedSave, SaveListWarnsNamingTheFavouritesFile) {
    window->Frame3->txtStaname[0]->setText("Unsaved");
    window->cmdSavefavs_Click();
    expectOneWarningNaming("Dornelfavs.dat");
    EXPECT_EQ(window->Frame3->txtStaname[0]->text(), "Unsaved");
}

// SaveList adds nothing to WindowTest; it only gives the tests below their own suite name.
class SaveList : public WindowTest {};

TEST_F(SaveList, WithEveryFieldEmptyWritesSixtyOneBytesAndShowsThePrompt) {
    auto& w = load();
    w.mnuFavslist->trigger();
    Q_EMIT w.Frame3->cmdSavefavs->clicked();
    const QByteArray bytes = dataBytes("Dornelfavs.dat");
    // 61 bytes: 20 empty fields give 40 quotes, then 19 commas and CR LF.
    EXPECT_EQ(bytes.size(), 61);
    // The ten names come first, then the ten addresses, each in its own quoted field.
    EXPECT_EQ(bytes, quotedLine(QStringList(20, QString())));
    EXPECT_EQ(comboItems(), QStringList(10, QString()));
    // With every name empty, the drop-down holds ten blank items and still shows its prompt text.
    EXPECT_EQ(combo().currentText(), "Choose A Favorite Station");
    EXPECT_EQ(w.width(), 622);
    EXPECT_FALSE(w.mnuFavslist->isChecked());
}

TEST_F(SaveList, WritesTheEditorFieldsAndRefreshesTheDropDownAndTrayCaptions) {
    writeFavourites({{"Old Zero", "o0"}, {"Old One", "o1"}});
    // The player reports that it is playing, so the test can check below that saving leaves the
    // stream alone.
    player.state = platform::psPlaying;
    auto& w = load();
    w.mnuStartops->trigger();
    w.mnuFavslist->trigger();
    // Slot 2 holds blanks and a comma, slots 3 to 8 are empty and only the last slot is filled, so
    // the order of slots and empty fields is checked end to end.
    const QStringList names = {"Jazz Cafe", "Talk 24", " Rock, Pop ", "", "", "", "",
                               "",          "",        "Last"};
    const QStringList urls = {"stream-one", "stream-two", " u,2 ", "", "", "", "", "", "", "u9"};
    for (int i = 0; i < 10; ++i) {
        w.Frame3->txtStaname[i]->setText(names[i]);
        w.Frame3->txtStaurl[i]->setText(urls[i]);
    }
    w.cmdSavefavs_Click();

    EXPECT_EQ(dataBytes("Dornelfavs.dat"), quotedLine(names + urls));
    // Exactly ten items: the two old names from start-up must be gone, not kept ahead of the new
    // ones.
    EXPECT_EQ(comboItems(), names) << "the list is replaced, not appended to";
    EXPECT_EQ(combo().currentText(), "Choose A Favorite Station");
    EXPECT_EQ(trayCaptions(), names);
    EXPECT_EQ(w.width(), 622);
    EXPECT_FALSE(w.mnuFavslist->isChecked());
    EXPECT_FALSE(w.mnuStartops->isChecked());
    EXPECT_TRUE(player.calls.isEmpty()) << "the stream keeps playing";

    // The next start-up brings back exactly what was saved.
    window.reset();
    load();
    EXPECT_EQ(editorNames(), names);
    EXPECT_EQ(editorUrls(), urls);
    EXPECT_EQ(comboItems(), names);
    EXPECT_EQ(trayCaptions(), names);
}

TEST_F(SaveList, AnImportedPlaylistReachesTheFavouritesFileOnlyThroughSaveList) {
    writeFavourites({{"Old Zero", "o0"}, {"Old One", "o1"}});
    const QByteArray before = dataBytes("Dornelfavs.dat");
    auto& w = load();
    // The import button stays disabled until setPlaylistFiles supplies a chooser.
    EXPECT_FALSE(w.Frame3->cmdImport->isEnabled()) << "no way to choose a file yet";
    testsupport::FakePlaylistChooser chooser;
    w.setPlaylistFiles(chooser, {});
    w.mnuFavslist->trigger();
    // A one-entry M3U list: the title after the comma on the EXTINF line becomes the name, and the
    // next line becomes the address.
    writeData("new.m3u", "#EXTM3U\n#EXTINF:-1,New One\nhttp://127.0.0.1/n1\n");
    chooser.importFile = dataFile("new.m3u");
    w.Frame3->mnuImportFile->trigger();
    // The import fills slot 0 and clears the slot that held "Old One" at start-up.
    EXPECT_EQ(editorNames()[0], "New One");
    EXPECT_EQ(editorNames()[1], "");
    // The import alone changes neither the favourites file nor the drop-down.
    EXPECT_EQ(dataBytes("Dornelfavs.dat"), before);
    EXPECT_EQ(comboItems()[0], "Old Zero");
    // A file needs no fetcher: Qt Network stays out of the process.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libQt6Network"));

    Q_EMIT w.Frame3->cmdSavefavs->clicked();
    EXPECT_EQ(dataBytes("Dornelfavs.dat"),
              quotedLine(favouriteFields({{"New One", "http://127.0.0.1/n1"}})));
    EXPECT_EQ(comboItems()[0], "New One");
}

TEST_F(SaveList, BytesAfterTheTwentiethFieldDisappearAtTheNextSave) {
    // A full 20-field record followed by a second line. The reader stops after 20 fields, so that
    // line never reaches the editor and the next save drops it.
    writeData("Dornelfavs.dat", quotedLine(favouriteFields({{"A", "a"}})) + "\"second line\"\r\n");
    auto& w = load();
    EXPECT_EQ(editorNames()[0], "A");
    w.cmdSavefavs_Click();
    EXPECT_EQ(dataBytes("Dornelfavs.dat"), quotedLine(favouriteFields({{"A", "a"}})));
}

// Every road by which text enters a favourite, the default favourite or a link follows
// one rule: a double quote in a name is shown and stored as ', an address with one is
// refused with the reason when saved.
TEST_F(SaveList, NoRoadBringsADoubleQuoteIntoANameAndNoneStoresOneInAnAddress) {
    auto& w = load();
    // Saving links later needs this window to exist, and this first call creates it.
    w.mnuElinks_Click(); // the links window, made and shown
    links::frmPindle& links = *w.frmPindle().form();
    // Four line edits are checked: a favourite's name, the default favourite's name, and two name
    // fields of the links window.
    QLineEdit* names[] = {w.Frame3->txtStaname[0], w.Frame4->txtAbfavname, links.txtMname,
                          links.txtLname3};
    for (QLineEdit* name : names) {
        name->clear();
        // Typed text and text set from code must both come out with each double quote turned into
        // a single quote.
        QTest::keyClicks(name, "Typed \"FM\"");
        EXPECT_EQ(name->text(), "Typed 'FM'") << name->objectName().toStdString();
        name->setText("Put \"there\"");
        EXPECT_EQ(name->text(), "Put 'there'") << name->objectName().toStdString();
    }
    // fillSlot is the path that Find Stations uses; slot 1 is the second favourite.
    w.Frame3->fillSlot(1, "Found \"FM\"", "http://127.0.0.1/found"); // Find Stations' road
    EXPECT_EQ(editorNames()[1], "Found 'FM'");

    // A playlist whose title would plant a local address in the next field: imported and
    // saved, it stays one station with its own address.
    testsupport::FakePlaylistChooser chooser;
    w.setPlaylistFiles(chooser, {});
    // The title holds quotes and commas. Stored as it is, it would split into ten more fields
    // ending in a file address. As a name, each quote becomes ', so the whole title stays in slot
    // 0.
    writeData("planted.m3u", "#EXTM3U\n#EXTINF:-1,Nice FM\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\","
                             "\"H\",\"I\",\"J\",\"file:///dev/zero\nhttp://127.0.0.1/legit.mp3\n");
    chooser.importFile = dataFile("planted.m3u");
    w.Frame3->mnuImportFile->trigger();
    Q_EMIT w.Frame3->cmdSavefavs->clicked();
    // Loading again reads back what Save List just wrote.
    load();
    EXPECT_EQ(editorNames()[0], "Nice FM','B','C','D','E','F','G','H','I','J','file:///dev/zero");
    // Only slot 0 has an address: the title planted none in the following fields.
    EXPECT_EQ(editorUrls(),
              QStringList({"http://127.0.0.1/legit.mp3", "", "", "", "", "", "", "", "", ""}));

    // An address with a double quote: each save refuses, names it and writes nothing.
    messages.shown.clear();
    const QByteArray favourites = dataBytes("Dornelfavs.dat");
    // Slot index 2 is labelled "favorite 3" in the message below, because labels count from one.
    window->Frame3->txtStaurl[2]->setText("http://127.0.0.1/a\"b");
    window->cmdSavefavs_Click();
    window->Frame4->txtAbfavurl->setText("http://127.0.0.1/\"");
    window->Command1_Click();
    window->mnuElinks_Click();
    window->frmPindle().form()->txtUrl4->setText("http://\"127.0.0.1/");
    window->frmPindle().form()->cmdSlinks_Click();
    // Three saves, three refusals, in the same order as the saves.
    ASSERT_EQ(messages.shown.size(), 3u);
    const char* labels[] = {"The address of favorite 3 holds a double quote",
                            "The default favorite's address holds a double quote",
                            "The address of link 4 holds a double quote"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(messages.shown[std::size_t(i)].prompt.contains(labels[i]))
            << messages.shown[std::size_t(i)].prompt.toStdString();
    // Refused saves write nothing: the favourites file keeps its bytes, and the settings and links
    // files are never created.
    EXPECT_EQ(dataBytes("Dornelfavs.dat"), favourites);
    EXPECT_FALSE(QFile::exists(dataFile("Drlsets.ini")));
    EXPECT_FALSE(QFile::exists(dataFile("links.dat")));
}

} // namespace
