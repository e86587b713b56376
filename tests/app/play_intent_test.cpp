// The user reaching for a station gets the player ready; the window's start-up does not.
#include "window_fixture.h"

#include "player/stream_tester.h"

#include <QEnterEvent>
#include <functional>
#include <utility>
#include <vector>

namespace {

using window_test::WindowTest;
// PlayIntent adds nothing to WindowTest; it only gives the tests below their own suite name.
class PlayIntent : public WindowTest {};

TEST_F(PlayIntent, EachWayOfReachingForAStationPreparesThePlayerAndStartUpPreparesNothing) {
    writeSettings(window_test::settingsFields("http://127.0.0.1:9/fav", "no", "no", "Fav"));
    load();
    showActive();
    // Loading and showing the window, even with a default favourite saved, must leave the player's
    // list of prepared addresses empty; joining the list puts any stray address into the failure
    // message.
    EXPECT_TRUE(player.prepared.isEmpty()) << player.prepared.join(' ').toStdString();

    app::MainPanel& panel = *window->Frame5;
    // Each entry pairs a label for the failure message with an action. All actions run in turn on
    // the same window, so each check compares against the count taken just before it rather than
    // against a fixed total.
    const std::vector<std::pair<const char*, std::function<void()>>> intents = {
        {"the pointer on the default favourite",
         [&] {
             // A synthetic pointer-enter event on the favourite label; the three positions need
             // only be valid, not meaningful.
             QEnterEvent enter({5, 5}, {5, 5}, {5, 5});
             QCoreApplication::sendEvent(panel.lblFavdisplay, &enter);
         }},
        {"the focus on the default favourite", [&] { panel.lblFavdisplay->setFocus(); }},
        {"the drop-down's list opening",
         [&] {
             // The list is closed again at once so the intents after this one start with the
             // drop-down shut.
             combo().showPopup();
             combo().hidePopup();
         }},
        {"the tray menu opening", [&] { Q_EMIT window->mnuMenu->aboutToShow(); }},
        {"its Stations opening", [&] { Q_EMIT window->mnuMenu->mnuMainsta->aboutToShow(); }},
        {"the stream tester opening", [&] { panel.tester->lblTeststr_Click(); }},
    };
    for (const auto& [what, reach] : intents) {
        const qsizetype before = player.prepared.size();
        reach();
        EXPECT_GT(player.prepared.size(), before) << what;
    }
    // The first address prepared is the default favourite's, asked for by the first intent in the
    // list.
    EXPECT_EQ(player.prepared.value(0), "http://127.0.0.1:9/fav");
    // Preparing must not start playback or make any other recorded player call.
    EXPECT_TRUE(player.calls.isEmpty()) << player.calls.join(' ').toStdString();
}

} // namespace
