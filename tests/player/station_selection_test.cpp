// Choosing a station from the drop-down, the default-favourite label and the tray's
// station entries: which address reaches the player and what else changes.
#include "window_fixture.h"

namespace {

using namespace window_test;

class Selection : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Ten slots with duplicate names (0 and 2), empty names (1, 3, 6), an entry with neither
        // name nor address (6) and a name with no address (7).
        writeFavourites({{"Jazz", "u0"},
                         {"", "u1"},
                         {"Jazz", "u2"},
                         {"", "u3"},
                         {"Talk", "u4"},
                         {"Rock, Pop", "u5"},
                         {"", ""},
                         {"Seven", ""},
                         {"Eight", "u8"},
                         {"Nine", "u9"}});
        writeSettings(settingsFields("http://127.0.0.1:1/fav", "no", "no", "Fav"));
        load();
    }
    // A user's pick of list item `index`, as the drop-down reports it.
    void pick(int index) {
        combo().setCurrentIndex(index);
        // setCurrentIndex alone never emits activated, so the test sends the signal a real click
        // on an item would send.
        Q_EMIT combo().activated(index);
    }
};

TEST_F(Selection, PickingAnItemPlaysTheFirstSlotWithThatName) {
    pick(4);
    EXPECT_EQ(player.calls, QStringList({"URL=u4"}));
    pick(5);
    EXPECT_EQ(player.urls.last(), "u5");
}

TEST_F(Selection, DuplicateNamesPlayTheLowerSlotFromEitherItem) {
    // Item 2 and item 0 are both "Jazz", and either one plays slot 0's address.
    pick(2);
    pick(0);
    EXPECT_EQ(player.urls, QStringList({"u0", "u0"}));
}

TEST_F(Selection, AnEmptyItemPlaysTheFirstSlotWithAnEmptyName) {
    pick(3);
    // Items 3 and 6 have empty names, so both play slot 1, the first slot with an empty name.
    pick(6);
    EXPECT_EQ(player.urls, QStringList({"u1", "u1"}));
}

TEST_F(Selection, ATextMatchingNoSlotPlaysNothing) {
    combo().setEditText("Nobody");
    window->Combo1_Click();
    combo().setEditText("jazz");
    window->Combo1_Click();
    combo().setEditText("JAZZ");
    window->Combo1_Click();
    EXPECT_TRUE(player.calls.isEmpty()) << "names differing in letter case are different";
}

TEST_F(Selection, ARenamedButUnsavedSlotNoLongerMatchesItsOldListItem) {
    // Only the editor's field changes, so list item 4 keeps its old text, which no longer matches
    // any slot.
    window->Frame3->txtStaname[4]->setText("Talk Radio");
    pick(4);
    EXPECT_TRUE(player.calls.isEmpty());
    combo().setEditText("Talk Radio");
    window->Combo1_Click();
    EXPECT_EQ(player.urls, QStringList({"u4"})) << "the editor's live fields are the list";
}

TEST_F(Selection, APickLeavesTheKeyboardFocusOffTheDropDown) {
    showActive();
    combo().setFocus();
    ASSERT_TRUE(combo().hasFocus());
    pick(8);
    // The pick moves the focus to Text3, even when the text matches no slot.
    EXPECT_EQ(QApplication::focusWidget(), window->Text3);
    EXPECT_EQ(player.urls, QStringList({"u8"}));

    combo().setFocus();
    combo().setEditText("No such station");
    window->Combo1_Click();
    EXPECT_EQ(QApplication::focusWidget(), window->Text3) << "even when nothing matches";
}

TEST_F(Selection, TheDefaultFavouriteLabelPlaysTheDefaultAddressEvenWhenEmpty) {
    Q_EMIT window->Frame5->lblFavdisplay->clicked();
    // The label plays whatever the default address field holds at the moment of the click, so an
    // empty field sends an empty address.
    window->Frame4->txtAbfavurl->setText(QString());
    window->lblFavdisplay_Click();
    EXPECT_EQ(player.calls, QStringList({"URL=http://127.0.0.1:1/fav", "URL="}));
    EXPECT_EQ(combo().currentText(), "Choose A Favorite Station.");
    EXPECT_EQ(status(), "Status:");
}

TEST_F(Selection, ATrayStationEntryPlaysItsOwnSlotAndReportsIt) {
    // A tray entry is tied to its slot by index, so the second "Jazz" plays u2 rather than the
    // first match, u0.
    window->mnuMenu->mnuSta[2]->trigger();
    EXPECT_EQ(player.urls, QStringList({"u2"})) << "each duplicate entry plays its own slot";
    EXPECT_EQ(combo().currentText(), "Jazz");
    EXPECT_EQ(status(), "Status: Streaming Jazz");

    window->mnuSta_Click(5);
    EXPECT_EQ(player.urls.last(), "u5");
    EXPECT_EQ(combo().currentText(), "Rock, Pop");
    EXPECT_EQ(status(), "Status: Streaming Rock, Pop");
}

TEST_F(Selection, ATrayEntryForAnEmptySlotPlaysTheEmptyAddressAndEmptiesTheText) {
    window->mnuSta_Click(6);
    EXPECT_EQ(player.calls, QStringList({"URL="}));
    EXPECT_EQ(combo().currentText(), QString());
    // The status keeps its prefix and trailing space even when the name is empty.
    EXPECT_EQ(status(), "Status: Streaming ");
}

TEST_F(Selection, ATrayEntryUsesTheEditorsCurrentSlotNotItsCaption) {
    window->Frame3->txtStaname[9]->setText("Renamed");
    window->Frame3->txtStaurl[9]->setText("new-url");
    window->mnuMenu->mnuSta[9]->trigger();
    EXPECT_EQ(player.urls, QStringList({"new-url"}));
    EXPECT_EQ(combo().currentText(), "Renamed");
    // The menu caption stays as it was loaded, while the entry reads the editor's live name and
    // address.
    EXPECT_EQ(window->mnuMenu->mnuSta[9]->text(), "Nine");
}

} // namespace
