// The side panels and the status view: which panel shows, the window's width and the
// menu check marks after each handler.
#include "window_fixture.h"

#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

using namespace window_test;

// The width with no side panel open (state S) and with either panel open; expectState compares
// both exactly.
constexpr int kClosed = 622;
constexpr int kOpen = 976;

class Panels : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Each test starts from a loaded window and notes its height, since no handler may change
        // it.
        load();
        height0 = window->height();
    }
    // S, A or F as the check marks say, with the width that goes with it.
    void expectState(char state) {
        auto& w = *window;
        // 'A' means only the Start-up Options entry is checked, 'F' only the favourites list, and
        // 'S' neither, so a state with both checked always fails.
        EXPECT_EQ(w.mnuStartops->isChecked(), state == 'A');
        EXPECT_EQ(w.mnuFavslist->isChecked(), state == 'F');
        EXPECT_EQ(w.width(), state == 'S' ? kClosed : kOpen);
        EXPECT_EQ(w.height(), height0) << "only the width ever changes";
    }
    int height0 = 0;
};

// At start, only Frame5 is shown: both panels and the status view Label32 are hidden, and no mark
// is set.
TEST_F(Panels, TheWindowStartsClosedWithNoPanelAndNoMark) {
    expectState('S');
    EXPECT_FALSE(window->Frame4->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Frame3->isVisibleTo(window.get()));
    EXPECT_TRUE(window->Frame5->isVisibleTo(window.get()));
    EXPECT_FALSE(window->Label32->isVisibleTo(window.get()));
}

// The bold maroon caption set on each panel must not reach the fields inside, whose text colour
// must match the window's, both enabled and disabled.
TEST_F(Panels, OnlyThePanelCaptionsAreBoldAndMaroonNotTheControlsInside) {
    const QColor maroon(128, 0, 0);
    for (QGroupBox* panel :
         {static_cast<QGroupBox*>(window->Frame4), static_cast<QGroupBox*>(window->Frame3)}) {
        EXPECT_TRUE(panel->font().bold());
        EXPECT_EQ(panel->palette().color(QPalette::WindowText), maroon);
        const auto fields = panel->findChildren<QLineEdit*>();
        ASSERT_FALSE(fields.isEmpty());
        for (QLineEdit* field : fields) {
            EXPECT_FALSE(field->font().bold());
            EXPECT_EQ(field->palette().color(QPalette::Text),
                      window->palette().color(QPalette::Text));
            EXPECT_EQ(field->palette().color(QPalette::Disabled, QPalette::Text),
                      window->palette().color(QPalette::Disabled, QPalette::Text));
        }
    }
}

// Triggering the same entry a second time closes its panel, hides it and brings the width back
// from 976 to 622.
TEST_F(Panels, EachMenuEntryOpensAndClosesItsPanel) {
    auto& w = *window;
    w.mnuStartops->trigger();
    expectState('A');
    EXPECT_TRUE(w.Frame4->isVisibleTo(&w));
    w.mnuStartops->trigger();
    expectState('S');
    EXPECT_FALSE(w.Frame4->isVisibleTo(&w));

    w.mnuFavslist->trigger();
    expectState('F');
    EXPECT_TRUE(w.Frame3->isVisibleTo(&w));
    w.mnuFavslist->trigger();
    expectState('S');
    EXPECT_FALSE(w.Frame3->isVisibleTo(&w));
}

// Opening one panel while the other is open swaps them directly: the width stays 976, and only the
// new panel is shown.
TEST_F(Panels, OpeningOnePanelWhileTheOtherIsOpenSwapsThemInOneStep) {
    auto& w = *window;
    w.mnuStartops->trigger();
    w.mnuFavslist->trigger();
    expectState('F');
    EXPECT_FALSE(w.Frame4->isVisibleTo(&w));
    EXPECT_TRUE(w.Frame3->isVisibleTo(&w));

    w.mnuStartops->trigger();
    expectState('A');
    EXPECT_TRUE(w.Frame4->isVisibleTo(&w));
    EXPECT_FALSE(w.Frame3->isVisibleTo(&w));
}

// Label12 and Label31 act as the panels' Close: they narrow the window and clear the mark but
// leave the panel shown. The next trigger of the same entry must then open the panel again rather
// than toggle it shut.
TEST_F(Panels, AfterCloseTheSameMenuEntryReopensThePanelAtOnce) {
    auto& w = *window;
    w.mnuStartops->trigger();
    Q_EMIT w.Frame4->Label12->clicked();
    expectState('S');
    EXPECT_TRUE(w.Frame4->isVisibleTo(&w))
        << "Close narrows the window, it does not hide the panel";
    w.mnuStartops->trigger();
    expectState('A');

    w.mnuFavslist->trigger();
    Q_EMIT w.Frame3->Label31->clicked();
    expectState('S');
    w.mnuFavslist->trigger();
    expectState('F');
}

// Pixels of the panels' maroon caption in the given columns of the window as drawn.
int maroonPixels(QWidget& window, int fromX, int toX) {
    const QImage shot = window.grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = std::max(fromX, 0); x < std::min(toX, shot.width()); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // A pixel counts as maroon when red is above 90 and green and blue are below 50, a
            // loose match for the caption colour (128, 0, 0).
            count += c.red() > 90 && c.green() < 50 && c.blue() < 50;
        }
    return count;
}

// After Close, the panel is still shown beyond the narrowed edge. The 16 columns left of 622 must
// then hold no maroon caption pixels, or a strip of the closed panel would show.
TEST_F(Panels, APanelLeftShownByCloseShowsNoStripAtTheNarrowedWindowsEdge) {
    auto& w = *window;
    w.show();
    for (QAction* entry : {w.mnuFavslist, w.mnuStartops}) {
        entry->trigger();
        ASSERT_GT(maroonPixels(w, kClosed - 16, kOpen), 0) << "the open panel's caption";
        Q_EMIT(entry == w.mnuFavslist ? w.Frame3->Label31 : w.Frame4->Label12)->clicked();
        expectState('S');
        EXPECT_EQ(maroonPixels(w, kClosed - 16, kClosed), 0)
            << qPrintable(entry->text()) << ": a strip of the closed panel shows";
        entry->trigger(); // and it opens whole again
        EXPECT_GT(maroonPixels(w, kClosed - 16, kOpen), 0);
        // Closing the panel by its entry before the next pass means each pass starts from state S.
        entry->trigger();
    }
}

// Close by Label31 leaves Save List enabled, while closing by the menu entry disables it until the
// entry opens the panel again.
TEST_F(Panels, CloseLeavesSaveListEnabledAndTheMenuEntryDisablesItUntilReopened) {
    auto& w = *window;
    QPushButton* save = w.Frame3->cmdSavefavs;
    w.mnuFavslist->trigger();
    EXPECT_TRUE(save->isEnabled());
    w.Label31_Click();
    EXPECT_TRUE(save->isEnabled());

    w.mnuFavslist->trigger();
    w.mnuFavslist->trigger();
    expectState('S');
    EXPECT_FALSE(save->isEnabled());
    w.mnuFavslist->trigger();
    EXPECT_TRUE(save->isEnabled());
}

// The links entry closes an open panel first, whether it is triggered or its handler is called
// directly.
TEST_F(Panels, LinksMenuClosesAnOpenPanelFirst) {
    auto& w = *window;
    w.mnuStartops->trigger();
    w.mnuElinks->trigger();
    expectState('S');
    w.mnuFavslist->trigger();
    w.mnuElinks_Click();
    expectState('S');
}

// Command4 swaps Frame5 for the status view, showing the player's status text. The first Label33
// click keeps the view and checks mnuSinfo. The second click hides the view, brings Frame5 back
// and clears the mark, and the view still takes the newer status text.
TEST_F(Panels, Command4ThenCloseShowsTheStatusViewAgainAndASecondCloseRestoresIt) {
    auto& w = *window;
    player.statusText = "Playing 'Jazz'";
    Q_EMIT w.Command4->clicked();
    EXPECT_TRUE(w.Label32->isVisibleTo(&w));
    EXPECT_FALSE(w.Frame5->isVisibleTo(&w));
    EXPECT_EQ(w.Label32->text(), "Playing 'Jazz'");
    EXPECT_FALSE(w.mnuSinfo->isChecked());

    Q_EMIT w.Label33->clicked();
    EXPECT_TRUE(w.Label32->isVisibleTo(&w));
    EXPECT_FALSE(w.Frame5->isVisibleTo(&w));
    EXPECT_TRUE(w.mnuSinfo->isChecked());

    player.statusText = "Stopped";
    Q_EMIT w.Label33->clicked();
    EXPECT_FALSE(w.Label32->isVisibleTo(&w));
    EXPECT_TRUE(w.Frame5->isVisibleTo(&w));
    EXPECT_FALSE(w.mnuSinfo->isChecked());
    EXPECT_EQ(w.Label32->text(), "Stopped");
}

// These labels, fired both as signals and through their handlers, must leave the panel, the view,
// the drop-down and every fake untouched: the player, shell, messages and area.
TEST_F(Panels, Label39Label40AndLoadHomepageChangeNothing) {
    auto& w = *window;
    w.mnuStartops->trigger();
    const QString comboText = combo().currentText();
    Q_EMIT w.Label39->clicked();
    Q_EMIT w.Label40->clicked();
    Q_EMIT w.Label9->clicked();
    w.Label39_Click();
    w.Label40_Click();
    w.Label9_Click();
    expectState('A');
    EXPECT_TRUE(w.Frame4->isVisibleTo(&w));
    EXPECT_TRUE(w.Frame5->isVisibleTo(&w));
    EXPECT_FALSE(w.Label32->isVisibleTo(&w));
    EXPECT_EQ(combo().currentText(), comboText);
    EXPECT_TRUE(player.calls.isEmpty());
    EXPECT_TRUE(shell.launches.empty());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_TRUE(area.calls.empty());
}

} // namespace
