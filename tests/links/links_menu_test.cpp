// The five entries of the links menu and the help picture.
#include "hostile_files.h"
#include "links_fixture.h"

#include <QGroupBox>

using namespace links_test;

namespace {

// Every test here starts from kSavedRecord on disk, so the names and addresses loaded are known in
// advance.
class LinksMenuEntries : public LinksTest {
protected:
    void SetUp() override {
        LinksTest::SetUp();
        writeLinksFile(recordLine(kSavedRecord));
    }
    // Indices 0 to 3 map to the handlers in the order of menu.entries; any other index goes to the
    // fifth entry's handler.
    void click(int entry) {
        switch (entry) {
        case 0:
            links->mnuLpstuff_Click();
            break;
        case 1:
            links->mnuCupdates_Click();
            break;
        case 2:
            links->mnuLumon_Click();
            break;
        case 3:
            links->mnuLvimble_Click();
            break;
        default:
            links->mnuLname5_Click();
            break;
        }
    }
};

TEST_F(LinksMenuEntries, EachEntryOpensItsOwnAddressWithNavigate2InTheBrowserView) {
    makeLinks().loadHidden();
    for (int i = 0; i < 5; ++i) {
        browsers.log.clear();
        click(i);
        // The log is cleared before each click, so each entry has to produce exactly one
        // Navigate2, with the address from field 6+i.
        EXPECT_EQ(browsers.log, QStringList{"Navigate2 " + kSavedRecord[6 + i]}) << i;
        links::frmPindle* form = links->form();
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->fraSets->isVisible());
        EXPECT_TRUE(form->WebBrowser2->isVisible());
    }
}

// No loadHidden here: the click itself has to load the window, which shows up as the start-page
// Navigate before the entry's Navigate2 and as captions taken from the file.
TEST_F(LinksMenuEntries, AnEntryPickedBeforeTheWindowIsLoadedLoadsItFirst) {
    makeLinks();
    links->mnuCupdates_Click();
    ASSERT_NE(links->form(), nullptr);
    EXPECT_EQ(browsers.log,
              (QStringList{"Navigate " + kFirstPage, "Navigate2 http://127.0.0.1:1/updates"}));
    EXPECT_EQ(captions(), kSavedRecord.mid(0, 6));
}

// Both views live in one form: the editor entry and a link entry only switch between fraSets and
// WebBrowser2 and never make a second window.
TEST_F(LinksMenuEntries, AnEntryFromTheEditorViewSwitchesTheSameWindowToTheBrowserView) {
    makeLinks().mnuElinks_Click();
    links::frmPindle* form = links->form();
    ASSERT_TRUE(form->fraSets->isVisible());
    links->mnuLvimble_Click();
    EXPECT_EQ(links->form(), form);
    EXPECT_FALSE(form->fraSets->isVisible());
    EXPECT_TRUE(form->WebBrowser2->isVisible());
    // And back: the editor entry hides the browser again.
    links->mnuElinks_Click();
    EXPECT_TRUE(form->fraSets->isVisible());
    EXPECT_FALSE(form->WebBrowser2->isVisible());
}

// Changing txtLname2 without saving leaves entry 1's caption on the old name, so the click is
// ignored and the editor stays up. cmdSlinks_Click saves the name, which renames the caption and
// makes the entry work again.
TEST_F(LinksMenuEntries, AnUnsavedNameDisablesItsEntryUntilItIsSaved) {
    makeLinks().mnuElinks_Click();
    links::frmPindle* form = links->form();
    form->txtLname2->setText("Updates Now");
    browsers.log.clear();
    links->mnuCupdates_Click();
    EXPECT_TRUE(browsers.log.isEmpty());
    EXPECT_TRUE(form->fraSets->isVisible());
    // Other entries are not affected by it.
    links->mnuLumon_Click();
    EXPECT_EQ(browsers.log, QStringList{"Navigate2 http://127.0.0.1:1/umon"});

    links->mnuElinks_Click();
    form->cmdSlinks_Click();
    EXPECT_EQ(menu.entries[1]->text(), "Updates Now");
    browsers.log.clear();
    links->mnuCupdates_Click();
    EXPECT_EQ(browsers.log, QStringList{"Navigate2 http://127.0.0.1:1/updates"});
}

// "fifth" against the caption "Fifth" counts as a mismatch, so nothing is navigated and the form
// stays hidden.
TEST_F(LinksMenuEntries, CaseCountsWhenTheNameIsComparedWithTheCaption) {
    makeLinks().loadHidden();
    links->form()->txtLname5->setText("fifth");
    browsers.log.clear();
    links->mnuLname5_Click();
    EXPECT_TRUE(browsers.log.isEmpty());
    EXPECT_FALSE(links->form()->isVisible());
}

// Field 7 is the address of entry 1, so the browser receives an empty address; that is why the log
// line ends in a space.
TEST_F(LinksMenuEntries, AnEmptyAddressIsStillHandedToTheBrowser) {
    QStringList record = kSavedRecord;
    record[7] = "";
    writeLinksFile(recordLine(record));
    makeLinks().loadHidden();
    browsers.log.clear();
    links->mnuCupdates_Click();
    EXPECT_EQ(browsers.log, QStringList{"Navigate2 "});
}

// Field 4 is entry 3's name. An empty name and an empty caption still count as a match.
TEST_F(LinksMenuEntries, AnEmptyNameMatchesItsEmptyCaption) {
    QStringList record = kSavedRecord;
    record[4] = "";
    writeLinksFile(recordLine(record));
    makeLinks().loadHidden();
    EXPECT_EQ(menu.entries[3]->text(), "");
    browsers.log.clear();
    links->mnuLvimble_Click();
    EXPECT_EQ(browsers.log, QStringList{"Navigate2 http://127.0.0.1:1/vimble"});
}

// Field 8 is entry 2's address. The message calls it Link 3 and uses field 3's name, "Umon".
TEST_F(LinksMenuEntries, OnlyWebAddressesAreOpenedAndAnyOtherIsRefusedWithAMessageNamingTheLink) {
    const QStringList refused = {"javascript:alert(document.domain)",
                                 " JavaScript:alert(1)",
                                 "file:///etc/passwd",
                                 "/etc/passwd",
                                 "data:text/html,<b>made up</b>",
                                 "about:blank",
                                 "ftp://127.0.0.1/file",
                                 "korvant-custom:anything",
                                 "http:///no-host"};
    // Each pass rewrites the file and rebuilds Links, so the address under test is the one that
    // gets loaded. The message list is cleared each pass so that exactly one warning is counted
    // per address.
    for (const QString& address : refused) {
        QStringList record = kSavedRecord;
        record[8] = address;
        writeLinksFile(recordLine(record));
        makeLinks().loadHidden();
        browsers.log.clear();
        messages.shown.clear();
        links->mnuLumon_Click();
        EXPECT_TRUE(browsers.log.isEmpty()) << address.toStdString();
        EXPECT_FALSE(links->form()->isVisible()) << address.toStdString();
        ASSERT_EQ(messages.shown.size(), 1u) << address.toStdString();
        EXPECT_TRUE(messages.shown[0].prompt.startsWith("Link 3 (\"Umon\")"))
            << messages.shown[0].prompt.toStdString();
        EXPECT_TRUE(messages.shown[0].prompt.contains(address)) << address.toStdString();
        EXPECT_EQ(messages.shown[0].icon, platform::MessageBox::Icon::Warning);
    }

    // An https scheme, an upper-case scheme and an address with no scheme are all accepted and
    // passed to the browser unchanged.
    const QStringList opened = {"https://127.0.0.1:1/secure", "HTTP://127.0.0.1:1/upper",
                                "127.0.0.1:1/typed"};
    for (const QString& address : opened) {
        QStringList record = kSavedRecord;
        record[8] = address;
        writeLinksFile(recordLine(record));
        makeLinks().loadHidden();
        browsers.log.clear();
        messages.shown.clear();
        links->mnuLumon_Click();
        EXPECT_EQ(browsers.log, QStringList{"Navigate2 " + address});
        EXPECT_TRUE(messages.shown.empty()) << address.toStdString();
    }
}

// An address of 100011 characters must shrink to a message under 500 characters that still shows
// its scheme and start.
TEST_F(LinksMenuEntries, ARefusedLinksLongAddressIsShortenedInItsMessage) {
    QStringList record = kSavedRecord;
    record[8] = "javascript:" + QString(100000, 'x');
    writeLinksFile(recordLine(record));
    makeLinks().loadHidden();
    links->mnuLumon_Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].prompt.contains("javascript:xxx"));
    EXPECT_LT(messages.shown[0].prompt.size(), 500);
}

// An '&' of a name would otherwise turn into a keyboard mnemonic and vanish.
TEST_F(LinksMenuEntries, CaptionsShowTheFilesNamesAsOneLineAndTheirEntriesStillOpen) {
    QStringList record = kSavedRecord;
    // Field 0 is the menu title, so the menu's own caption is checked as well as two entries.
    record[0] = "Chat & <b>Friends</b>";
    record[1] = "R&B";
    record[2] = "Two\tParts";
    writeLinksFile(recordLine(record));
    makeLinks().loadMenuCaptions();
    // An '&' is doubled and a tab becomes a space in the caption only. The last assertion shows
    // the file's bytes are left unchanged, and the clicks show entries still match their saved
    // names.
    EXPECT_EQ(captions().mid(0, 3), QStringList({"Chat && <b>Friends</b>", "R&&B", "Two Parts"}));
    click(0);
    click(1);
    // Only the last two log lines are compared, so any navigation done while loading is ignored.
    EXPECT_EQ(browsers.log.mid(browsers.log.size() - 2),
              QStringList({"Navigate2 " + record[6], "Navigate2 " + record[7]}));
    EXPECT_EQ(linksFileBytes(), recordLine(record));
}

TEST_F(LinksMenuEntries, TheMenuItselfDoesNothing) {
    makeLinks().mnuPstuff_Click();
    // No form is created.
    EXPECT_EQ(links->form(), nullptr);
    EXPECT_TRUE(browsers.log.isEmpty());
    EXPECT_TRUE(shell.launches.empty());
}

TEST_F(LinksMenuEntries, TheHelpPictureOpensTheHelpFileInTheEditorWithTheNormalWindowStyle) {
    writeDataFile("help.txt", "Help.\n");
    makeLinks().Picture3_Click();
    ASSERT_EQ(shell.launches.size(), 1u);
    // The command is notepad.exe followed by the help file's full path, and the second value is
    // the window style, 1.
    EXPECT_EQ(shell.launches[0].first, "notepad.exe " + dataFolder() + "help.txt");
    EXPECT_EQ(shell.launches[0].second, 1);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(links->form(), nullptr);
}

TEST_F(LinksMenuEntries, AHelpFileThatCannotBeOpenedIsReportedWithItsPath) {
    writeDataFile("help.txt", "Help.\n");
    // A failed launch must produce a message naming the path.
    shell.succeed = false;
    makeLinks().Picture3_Click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].prompt.contains(dataFolder() + "help.txt"));
}

// The editor would hang on a pipe or swamp itself on endless or huge files: none reaches it.
TEST_F(LinksMenuEntries, AHelpFileThatIsNoFileToReadIsNeverHandedToTheEditor) {
    QDir().mkpath(dataFolder());
    // The help file is removed before each kind is made, and Links is rebuilt each pass.
    // shell.launches is never cleared, so its emptiness check covers all the kinds together.
    for (const testsupport::HostileFile& hostile : testsupport::kHostileFiles) {
        QFile::remove(dataFolder() + "help.txt");
        if (!hostile.make(dataFolder() + "help.txt"))
            continue; // no sparse files here; the others still count
        messages.shown.clear();
        makeLinks().Picture3_Click();
        EXPECT_TRUE(shell.launches.empty()) << hostile.name;
        ASSERT_EQ(messages.shown.size(), 1u) << hostile.name;
        EXPECT_TRUE(messages.shown[0].prompt.contains(": it is"))
            << messages.shown[0].prompt.toStdString();
    }
}

} // namespace
