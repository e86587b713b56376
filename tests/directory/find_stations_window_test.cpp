// The "Find Stations" window over the real client and a loopback directory: typing,
// paging, plain-text results, playing and failures, as the user meets them.
#include "directory/find_stations_window.h"
#include "directory/http_directory_client.h"
#include "directory_server.h"
#include "wait.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using directory::FindStationsWindow;
using directory::HttpDirectoryClient;
using testsupport::DirectoryServer;
using testsupport::waitFor;

namespace {

// Drives a real FindStationsWindow against a loopback directory server. The hooks record every
// play and slot fill, so tests can check what the window handed over.
class FindStationsTest : public ::testing::Test {
protected:
    // Each window gets its own client factory, fixed to the given servers with 3000 ms allowed per
    // server.
    void make(QStringList servers) {
        directory::FindStationsHooks hooks;
        // Captures servers by value, so the list outlives make(). This factory never sets the
        // error.
        hooks.makeClient = [servers](QString*) -> std::unique_ptr<directory::DirectoryClient> {
            HttpDirectoryClient::Limits limits;
            limits.perServerMs = 3000;
            return std::make_unique<HttpDirectoryClient>(HttpDirectoryClient::fixedServers(servers),
                                                         "KorvantLite/1.0.0", limits);
        };
        hooks.play = [this](const QString& a) { played << a; };
        hooks.slotNames = [] { return QStringList({"One", "A & B"}); };
        // Each fill is recorded as "slot|name|address", so one string comparison checks all three.
        hooks.putInSlot = [this](int slot, const QString& name, const QString& address) {
            filled << QStringLiteral("%1|%2|%3").arg(slot).arg(name, address);
        };
        window = std::make_unique<FindStationsWindow>(std::move(hooks));
        window->show();
    }
    // Requires both a finished search and the row count. After a page of 100, a new search also
    // expecting 100 would otherwise pass at once on the old rows.
    bool waitRows(int rows) {
        return waitFor(
            [&] {
                return !window->isSearching() && window->lstResults->topLevelItemCount() == rows;
            },
            15000);
    }
    // Setting the current item is what the window reacts to when enabling or disabling Play and
    // Put in Slot.
    void select(int row) {
        window->lstResults->setCurrentItem(window->lstResults->topLevelItem(row));
    }

    // With no searchBody or handler set, its search answer gives three rows, which is what the
    // tests wait for.
    DirectoryServer server;
    QStringList played;
    QStringList filled;
    std::unique_ptr<FindStationsWindow> window;
};

} // namespace

TEST_F(FindStationsTest, TypingAWordQuicklySearchesOnceForTheWholeWordAfterThePause) {
    make({server.base()});
    // keyClicks types each character with no pause, so no request goes out until the typing pause
    // has passed.
    QTest::keyClicks(window->txtName, "jazz fm");
    EXPECT_TRUE(server.requests.isEmpty()) << "searched while the user was still typing";
    ASSERT_TRUE(waitRows(3));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].query.queryItemValue("name", QUrl::FullyDecoded), "jazz fm");
    // Filters alone search too.
    window->txtName->clear();
    // With the name cleared, a tag alone starts a search, and the request carries no name item at
    // all.
    QTest::keyClicks(window->txtTag, "rock");
    ASSERT_TRUE(waitFor([&] { return server.requests.size() == 2; }, 15000));
    EXPECT_FALSE(server.requests[1].query.hasQueryItem("name"));
    EXPECT_EQ(server.requests[1].query.queryItemValue("tag"), "rock");
}

TEST_F(FindStationsTest, ResultsShowAsPlainTextAndOneWithoutAddressCannotBePlayedOrPutInASlot) {
    // The first record carries markup in its name, country and tags. The second has only an ftp
    // url and no url_resolved, so it has no usable stream address.
    server.searchBody = R"([
        {"stationuuid":"aa-1","name":"<img src=x onerror=alert(1)><b>Bold</b>",
         "url_resolved":"http://127.0.0.1:1/a.mp3","country":"<i>Land</i>","codec":"MP3",
         "bitrate":128,"tags":"<a href='x'>t</a>","votes":9},
        {"stationuuid":"bb-2","name":"No Address","url":"ftp://127.0.0.1/x","votes":3}])";
    make({server.base()});
    window->txtName->setText("x");
    window->searchNow();
    ASSERT_TRUE(waitRows(2));
    QTreeWidgetItem* first = window->lstResults->topLevelItem(0);
    // Item text is shown as given, so the markup appears literally and nothing is rendered.
    EXPECT_EQ(first->text(0), "<img src=x onerror=alert(1)><b>Bold</b>");
    EXPECT_EQ(first->text(1), "<i>Land</i>");
    EXPECT_EQ(first->text(2), "MP3 128 kbit/s");
    EXPECT_EQ(first->text(4), "9");
    // Tool tips are rich text: the markup arrives escaped.
    EXPECT_TRUE(first->toolTip(0).contains("&lt;img src=x")) << first->toolTip(0).toStdString();
    EXPECT_FALSE(first->toolTip(0).contains("<img"));
    EXPECT_FALSE(first->toolTip(3).contains("<a "));

    select(1);
    EXPECT_FALSE(window->cmdPlay->isEnabled());
    EXPECT_FALSE(window->cmdPutInSlot->isEnabled());
    EXPECT_TRUE(window->lblStatus->text().contains("no usable stream address"));
    // Calling the actions directly, past the disabled buttons, still plays nothing, fills nothing
    // and reports no click.
    window->playSelected();
    window->putSelectedInSlot(0);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_TRUE(filled.isEmpty());
    EXPECT_EQ(server.count("/json/url/"), 0);

    select(0);
    EXPECT_TRUE(window->cmdPlay->isEnabled());
    EXPECT_TRUE(window->cmdPutInSlot->isEnabled());
}

TEST_F(FindStationsTest, PlayPlaysTheResolvedAddressAndTellsTheDirectoryOnce) {
    make({server.base()});
    window->txtName->setText("jazz");
    window->searchNow();
    ASSERT_TRUE(waitRows(3));
    select(0);
    QTest::mouseClick(window->cmdPlay, Qt::LeftButton);
    // The address is handed to the play hook at once. The click report to the directory follows
    // asynchronously, hence the wait below.
    EXPECT_EQ(played, QStringList({"http://127.0.0.1:1/s0.mp3"}));
    ASSERT_TRUE(waitFor([&] { return server.count("/json/url/") == 1; }, 15000));
    // The report's path ends in the played station's uuid.
    const QString uuid = server.requests.last().path.mid(QStringLiteral("/json/url/").size());
    EXPECT_EQ(uuid, window->stations()[0].uuid);
    EXPECT_EQ(server.count("/json/stations/search"), 1);
}

TEST_F(FindStationsTest, PutInSlotOffersTheTenSlotsByNameAndHandsOverNameAndAddress) {
    server.searchBody = R"([{"stationuuid":"aa-1","name":"Say \"Hi\", FM",
                             "url_resolved":"http://127.0.0.1:1/a.mp3"}])";
    make({server.base()});
    window->txtName->setText("hi");
    window->searchNow();
    ASSERT_TRUE(waitRows(1));
    select(0);
    // The slot menu is filled when it is about to show, so the signal is emitted by hand.
    Q_EMIT window->mnuSlots->aboutToShow();
    const QList<QAction*> entries = window->mnuSlots->actions();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries[0]->text(), "1: One");
    // The '&' is doubled so the menu shows it rather than taking it as a shortcut marker.
    EXPECT_EQ(entries[1]->text(), "2: A && B"); // a literal '&', not a mnemonic
    EXPECT_EQ(entries[9]->text(), "10: (empty)");
    // The fourth entry, labelled "4:", passes slot 3: the hook gets a zero-based slot.
    entries[3]->trigger();
    // The favourites file cannot hold a double quote followed by a comma.
    EXPECT_EQ(filled, QStringList({"3|Say 'Hi', FM|http://127.0.0.1:1/a.mp3"}));
}

TEST_F(FindStationsTest, NextAndPreviousPagesAskForTheNeighbouringHundred) {
    // 101 records fill one page of 100 and show that more exist, so Next is enabled.
    server.searchBody = testsupport::stationRecords(101);
    make({server.base()});
    window->txtName->setText("s");
    window->searchNow();
    ASSERT_TRUE(waitRows(100));
    EXPECT_TRUE(window->cmdNext->isEnabled());
    EXPECT_FALSE(window->cmdPrevious->isEnabled());
    server.searchBody = testsupport::stationRecords(5, "Later");
    QTest::mouseClick(window->cmdNext, Qt::LeftButton);
    ASSERT_TRUE(waitRows(5));
    // The next page asks for offset 100 with the same words.
    EXPECT_EQ(server.requests.last().query.queryItemValue("offset"), "100");
    EXPECT_EQ(server.requests.last().query.queryItemValue("name"), "s");
    EXPECT_FALSE(window->cmdNext->isEnabled());
    EXPECT_TRUE(window->cmdPrevious->isEnabled());
    // The status counts rows from 1, so the second page's five rows read "101 to 105".
    EXPECT_TRUE(window->lblStatus->text().contains("101 to 105"))
        << window->lblStatus->text().toStdString();
    server.searchBody = testsupport::stationRecords(101);
    QTest::mouseClick(window->cmdPrevious, Qt::LeftButton);
    ASSERT_TRUE(waitRows(100));
    EXPECT_EQ(server.requests.last().query.queryItemValue("offset"), "0");
}

TEST_F(FindStationsTest, WhenNoServerAnswersTheWindowSaysSoAndTheNextSearchStillWorks) {
    DirectoryServer failing;
    // Every request gets a 503, so the only server never answers.
    failing.handler = [](const DirectoryServer::Request&) {
        DirectoryServer::Reply r;
        r.status = 503;
        return r;
    };
    make({failing.base()});
    window->txtName->setText("jazz");
    window->searchNow();
    ASSERT_TRUE(waitFor([&] { return !window->isSearching(); }, 15000));
    EXPECT_TRUE(window->lblStatus->text().contains("No directory server gave an answer"))
        << window->lblStatus->text().toStdString();
    EXPECT_EQ(window->lblStatus->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->lstResults->topLevelItemCount(), 0);
    // Clearing the handler lets the server answer normally again; a failed search must not leave
    // the window stuck.
    failing.handler = nullptr;
    window->searchNow();
    ASSERT_TRUE(waitRows(3));
}

TEST_F(FindStationsTest, ADirectoryThatCannotBeLoadedIsExplainedInWords) {
    directory::FindStationsHooks hooks;
    // The factory fails and reports a loader message through the error pointer.
    hooks.makeClient = [](QString* error) -> std::unique_ptr<directory::DirectoryClient> {
        *error = "module missing";
        return nullptr;
    };
    FindStationsWindow w(std::move(hooks));
    w.txtName->setText("jazz");
    w.searchNow();
    EXPECT_TRUE(w.lblStatus->text().startsWith("The station directory cannot be searched: the "
                                               "part of the program that searches it is missing"))
        << w.lblStatus->text().toStdString();
    // The loader's own wording stays out of the sentence and is kept for the tool tip.
    EXPECT_FALSE(w.lblStatus->text().contains("module missing")) << "the loader's detail";
    EXPECT_TRUE(w.lblStatus->toolTip().contains("module missing"));
    EXPECT_FALSE(w.isSearching());
}

TEST_F(FindStationsTest, AFailedSearchSaysWhyInASentenceThatIsReadOutAndLeavesNoEarlierRows) {
    make({server.base()});
    const auto spoken = [&] {
        // Reads the status label's accessible name, which is what a screen reader speaks.
        return QAccessible::queryAccessibleInterface(window->lblStatus)->text(QAccessible::Name);
    };
    window->txtName->setText("jazz");
    window->searchNow();
    ASSERT_TRUE(waitRows(3));
    EXPECT_EQ(spoken(), window->lblStatus->text()); // the count, as shown

    // Cut-off JSON, so the answer cannot be parsed.
    server.searchBody = R"([{"name": "cut off here)";
    QTest::keyClicks(window->txtName, " rock");
    ASSERT_TRUE(
        waitFor([&] { return server.requests.size() == 2 && !window->isSearching(); }, 15000));
    EXPECT_EQ(window->lblStatus->text(),
              "No directory server gave an answer. The last one "
              "tried, 127.0.0.1, sent an answer that could not be read.");
    EXPECT_EQ(spoken(), window->lblStatus->text());
    // A failed search clears the earlier three rows and their stations, and disables Next.
    EXPECT_EQ(window->lstResults->topLevelItemCount(), 0);
    EXPECT_TRUE(window->stations().isEmpty());
    EXPECT_FALSE(window->cmdNext->isEnabled());
}

TEST_F(FindStationsTest, NextNeverPagesAnEarlierSearchWhileTheFieldsShowNewWords) {
    server.searchBody = testsupport::stationRecords(101);
    make({server.base()});
    window->txtName->setText("s");
    window->searchNow();
    ASSERT_TRUE(waitRows(100));
    ASSERT_TRUE(window->cmdNext->isEnabled());
    // The name now reads "swing", while the rows are still those of "s".
    QTest::keyClicks(window->txtName, "wing");
    EXPECT_FALSE(window->cmdNext->isEnabled()) << "the rows are not those of the new words";
    // Calling showNextPage directly starts a fresh search of the new words at offset 0 rather than
    // paging the old one.
    window->showNextPage();
    ASSERT_TRUE(waitFor([&] { return server.requests.size() >= 2; }, 15000));
    EXPECT_EQ(server.requests[1].query.queryItemValue("name"), "swing");
    EXPECT_EQ(server.requests[1].query.queryItemValue("offset"), "0");
    ASSERT_TRUE(waitRows(100));
    EXPECT_TRUE(window->cmdNext->isEnabled());
}
