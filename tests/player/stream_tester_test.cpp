// The stream tester on the main panel: showing and hiding it, and what "Test" hands to
// the player.
#include "window_fixture.h"

#include "common/click_label.h"
#include "player/stream_tester.h"

#include "platform/qt_message_box.h"

#include <QAccessible>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace window_test;

// Fixture over WindowTest with a single favourite, "Jazz". The player and messages recorders used
// in the tests come from WindowTest, and the tester is reached through the loaded window's Frame5
// panel.
class StreamTester : public WindowTest {
protected:
    // The favourites are written before load() so the window starts with that one station, which
    // the drop-down test expects as the first item. The tester pointer is read only after load()
    // has built the window.
    void SetUp() override {
        WindowTest::SetUp();
        writeFavourites({{"Jazz", "u0"}});
        load();
        tester = window->Frame5->tester;
    }
    // isVisibleTo measures visibility relative to Frame5 rather than to the screen. A widget
    // counts as shown whenever it would be visible along with its panel, even if the test window
    // itself is never mapped.
    bool shown(QWidget* w) const { return w->isVisibleTo(window->Frame5); }
    player::StreamTester* tester = nullptr;
};

TEST_F(StreamTester, TheLabelTogglesTheTesterAndItsCaptionAndHidingKeepsTheText) {
    EXPECT_EQ(tester->lblTeststr->text(), "Stream Tester");
    EXPECT_FALSE(shown(tester->Text1));
    EXPECT_FALSE(shown(tester->cmdStreamtest));

    // Emitting clicked goes through the label's signal connection, while later steps call
    // lblTeststr_Click directly, so one toggle sequence covers both routes.
    Q_EMIT tester->lblTeststr->clicked();
    EXPECT_EQ(tester->lblTeststr->text(), "Hide Stream Tester");
    EXPECT_TRUE(shown(tester->Text1));
    EXPECT_TRUE(shown(tester->cmdStreamtest));
    tester->Text1->setText("http://127.0.0.1:1/typed");

    // Hiding must not clear the field. The address typed while the tester was open is expected
    // back unchanged after it is shown again, and no toggle ever reaches the player.
    tester->lblTeststr_Click();
    EXPECT_EQ(tester->lblTeststr->text(), "Stream Tester");
    EXPECT_FALSE(shown(tester->Text1));
    EXPECT_FALSE(shown(tester->cmdStreamtest));

    tester->lblTeststr_Click();
    EXPECT_EQ(tester->Text1->text(), "http://127.0.0.1:1/typed");
    EXPECT_TRUE(player.calls.isEmpty());
}

TEST_F(StreamTester, AnEmptyAddressAsksForOneAndPlaysNothing) {
    tester->lblTeststr_Click();
    // With the field still empty, one click must produce exactly one message with this prompt and
    // the application's caption, and nothing is handed to the player.
    Q_EMIT tester->cmdStreamtest->clicked();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].prompt, "You must enter a URL to test.");
    EXPECT_EQ(messages.shown[0].caption, "Korvant Lite");
    EXPECT_TRUE(player.calls.isEmpty());
}

// No trimming or validation happens here. Three spaces count as an address, and the spaced address
// is passed with its spaces intact. A slot call, the button's signal and Return in the field each
// play once, giving four entries in order.
TEST_F(StreamTester, AnyNonEmptyAddressIsPlayedUnchangedEachTime) {
    tester->lblTeststr_Click();
    tester->Text1->setText("   ");
    tester->cmdStreamtest_Click();
    tester->Text1->setText(" http://127.0.0.1:1/x ");
    tester->cmdStreamtest_Click();
    Q_EMIT tester->cmdStreamtest->clicked();
    Q_EMIT tester->Text1->returnPressed();
    EXPECT_EQ(player.urls, QStringList({"   ", " http://127.0.0.1:1/x ", " http://127.0.0.1:1/x ",
                                        " http://127.0.0.1:1/x "}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(StreamTester, TestingChangesNeitherTheDropDownNorTheStatusLine) {
    // Picking the first station first gives the drop-down and the status line real values, so the
    // test can show that a stream test leaves them exactly as they were.
    window->mnuSta_Click(0);
    const QString text = combo().currentText();
    const QString line = status();
    tester->lblTeststr_Click();
    tester->Text1->setText("http://127.0.0.1:1/other");
    tester->cmdStreamtest_Click();
    EXPECT_EQ(player.urls.last(), "http://127.0.0.1:1/other");
    EXPECT_EQ(combo().currentText(), text);
    EXPECT_EQ(status(), line);
    EXPECT_EQ(comboItems().first(), "Jazz");
}

// The real message box, as a screen reader's bridge finds it. (The toolkit posts the
// Alert event from the box's show; offscreen there is no bridge to receive it.)
TEST(StreamTesterMessage, AnEmptyAddressIsAnnouncedAsAModalAlert) {
    // The real QtMessageBox replaces the fixture's recorder here, so modality and the accessible
    // role come from the toolkit's own box. The panel is shown before the toggle so that the
    // tester's widgets are on screen.
    QWidget panel;
    fakes::FakeMediaPlayer player;
    platform::QtMessageBox messages;
    player::StreamTester tester(&panel, player, messages);
    panel.show();
    tester.lblTeststr_Click();

    QAccessible::Role role = QAccessible::NoRole;
    QString name, text;
    bool modal = false;
    // The box blocks until answered: read it and press OK once it is up.
    QTimer answer;
    // cmdStreamtest_Click does not return while the box is open, so the checks run from a 10 ms
    // timer that fires inside the box's own event loop.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* up = QApplication::activeModalWidget();
        // Ticks that come before the box is up simply return, and the timer keeps polling.
        if (up == nullptr || !up->isVisible())
            return;
        // The timer is stopped first so that no later tick can run against a box that is being
        // closed.
        answer.stop();
        auto* box = qobject_cast<QMessageBox*>(up);
        if (box == nullptr) { // not a message box: close it so the test goes on to fail
            up->close();
            return;
        }
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(box);
        if (read != nullptr) {
            role = read->role();
            name = read->text(QAccessible::Name);
            // Value and Description are joined because the prompt may be exposed under either one;
            // only containment is checked below.
            text = read->text(QAccessible::Value) + read->text(QAccessible::Description);
        }
        modal = box->isModal();
        // Pressing OK ends the modal loop, which lets cmdStreamtest_Click return so the
        // expectations after it can run.
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(10);
    tester.cmdStreamtest_Click();

    EXPECT_TRUE(modal);
    EXPECT_EQ(role, QAccessible::AlertMessage);
    EXPECT_EQ(name, "Korvant Lite");
    EXPECT_TRUE(text.contains("You must enter a URL to test.")) << text.toStdString();
    EXPECT_TRUE(player.calls.isEmpty());
}

} // namespace
