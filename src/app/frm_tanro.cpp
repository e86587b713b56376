/*
 * Implements the program's main window: the constructor builds the helpers that share the window's
 * platform parts (links, About, recording choices, title history, schedule), gives each hook
 * lambdas back into the window, and wires every menu entry, button and clickable label to the
 * handlers below. Start-up work runs later in Form_Load, and the Find Stations and history windows
 * are made only when first opened. Playing a station goes through the player helpers and then
 * tells the recording choices which favourite was picked, which stationPlaying reads back for the
 * title history.
 */
#include "app/frm_tanro.h"

#include "about/about.h"
#include "app/main_panel.h"
#include "app/play_intent.h"
#include "app/saving.h"
#include "app/settings_file.h"
#include "app/startup.h"
#include "app/startup_options_panel.h"
#include "common/click_label.h"
#include "common/program_options.h"
#include "directory/find_stations_window.h"
#include "favourites/favourites_editor.h"
#include "favourites/favourites_file.h"
#include "favourites/playlist_transfer.h"
#include "history/history_window.h"
#include "history/title_history.h"
#include "links/links.h"
#include "platform/media_player.h"
#include "platform/player_view.h"
#include "platform/twips.h"
#include "platform/window_message.h"
#include "player/loudness_choice.h"
#include "player/recording_choices.h"
#include "player/station_selection.h"
#include "player/stream_tester.h"
#include "schedule/schedule.h"
#include "schedule/schedule_window.h"
#include "tray/send_to_tray.h"
#include "tray/tray_menu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

namespace app {

namespace {

// A checkable menu entry whose handler decides from its mark as it was before the
// click: the toolkit flips the mark itself before reporting the click, so flip it back.
void onToggleEntry(QAction* entry, QObject* context, const std::function<void()>& handler) {
    // An unchecked entry is checked by the toolkit, unchecked again here, and the handler then
    // sees it unchecked and sets it itself; the connection is tied to context, so it ends with the
    // window.
    entry->setCheckable(true);
    QObject::connect(entry, &QAction::triggered, context, [entry, handler] {
        entry->setChecked(!entry->isChecked());
        handler();
    });
}

} // namespace

// Members initialise in declaration order, not list order, so parts_ must be declared before tray_
// and panels_, which take pieces of it.
frmTANRO::frmTANRO(PlatformParts parts, QWidget* parent)
    : QMainWindow(parent), parts_(std::move(parts)), tray_(*this, parts_.notifyArea, parts_.player),
      panels_(*this, *this, parts_.player) {
    setObjectName("frmTANRO");
    setWindowTitle(QStringLiteral("Korvant"));
    setWindowIcon(QIcon(QStringLiteral(":/korvant.png")));

    // Runs before every use of the menus, frames and player view in the rest of the constructor.
    setupControls(*this, parts_.player, parts_.messages);
    links_ = std::make_unique<links::Links>(
        links::LinksMenu{mnuPstuff, {mnuLpstuff, mnuCupdates, mnuLumon, mnuLvimble, mnuLname5}},
        parts_.dataFolder, parts_.browsers, parts_.shell, parts_.messages);
    about_ = std::make_unique<about::About>(parts_.shell, parts_.communityHost, &parts_.messages);
    // Save failures from the recording choices, levelling entry, history window and schedule all
    // go to reportSaveFailure, which passes them on with this window and the data folder.
    recording_ = std::make_unique<player::RecordingChoices>(player::RecordingChoices::Setup{
        parts_.player, parts_.folders, parts_.messages,
        parts_.dataFolder + QLatin1String(common::kOptionsFileName),
        [this](const QString& fileName, const QString& why) { reportSaveFailure(fileName, why); }});
    // The player view gets a raw pointer; recording_ is owned here and released only with the
    // window.
    WindowsMediaPlayer1->setRecordingSetup(recording_.get());
    player::addLevellingEntry(
        mnuSettings, mnuAbout, parts_.player, parts_.dataFolder,
        [this](const QString& fileName, const QString& why) { reportSaveFailure(fileName, why); });

    history_ = std::make_unique<history::TitleHistory>(parts_.dataFolder +
                                                       QLatin1String(history::kHistoryFileName));
    // The history gets the station's name through stationPlaying whenever it asks.
    history_->follow(parts_.player, [this] { return stationPlaying(); });
    // told belongs to this lambda alone; std::exchange returns the old value and sets true, so
    // only the first problem of a run is shown.
    connect(history_.get(), &history::TitleHistory::problemArose, this,
            [this, told = false](const QString& problem) mutable {
                // Once a run: a disk that stays full would otherwise ask at every title.
                if (!std::exchange(told, true))
                    parts_.messages.show(this, problem, QStringLiteral("Korvant Lite"),
                                         platform::MessageBox::Icon::Warning);
            });
    // The returned lambda holds a reference to Frame3's own array, not a copy, so each call reads
    // the fields' current texts.
    const auto slotTexts = [](const std::array<QLineEdit*, 10>& fields) {
        return [&fields] {
            QStringList texts;
            for (const QLineEdit* field : fields)
                texts << field->text();
            return texts;
        };
    };
    // The schedule plays a slot through mnuSta_Click, the same path as the tray's station entries,
    // so the combo box, tray marks and recording name follow its plays too.
    schedule_ = std::make_unique<schedule::Schedule>(
        parts_.player, parts_.dataFolder,
        schedule::Schedule::Hooks{[this](int slot) { mnuSta_Click(slot); },
                                  slotTexts(Frame3->txtStaname), slotTexts(Frame3->txtStaurl),
                                  [this] { return recording_->request(); },
                                  parts_.dataFolder + QLatin1String(common::kOptionsFileName),
                                  QCoreApplication::applicationFilePath(),
                                  [this](const QString& fileName, const QString& why) {
                                      reportSaveFailure(fileName, why);
                                  }});
    schedule_->addTrayEntry(mnuMenu, mnuMenu->hyphen1);
    // The main panel's next-entry line follows the schedule, and clicking that line opens the
    // schedule window.
    connect(schedule_.get(), &schedule::Schedule::nextChanged, Frame5, &MainPanel::showNextEntry);

    connectHandlers();
    watchPlayIntent();
    // Import and export stay off until setPlaylistFiles supplies the playlist transfer they use.
    Frame3->cmdImport->setEnabled(false);
    Frame3->cmdExport->setEnabled(false);
    // Paired with eventFilter: each resize of the central area recomputes keyboard reach from its
    // new rect; the call below does it for the first size.
    centralWidget()->installEventFilter(this);
    keepKeyboardToWhatIsInView(*this, centralWidget()->rect());
    // Width and client height are in twips; adding the menu bar's height keeps the area under it
    // at the full client height.
    resize(platform::twipsToPixels(kClosedWidth),
           platform::twipsToPixels(kClientHeight) + menuBar()->sizeHint().height());
    // The panels start at the same closed width just given to the window.
    panels_.setWidthTwips(kClosedWidth);
}

frmTANRO::~frmTANRO() = default;

// Returns the base result, so the resize still reaches the central widget.
bool frmTANRO::eventFilter(QObject* watched, QEvent* event) {
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        keepKeyboardToWhatIsInView(*this, centralWidget()->rect());
    return QMainWindow::eventFilter(watched, event);
}

void frmTANRO::connectHandlers() {
    // These five are check entries, so they go through onToggleEntry and see their mark from
    // before the click.
    onToggleEntry(mnuStartops, this, [this] { mnuStartops_Click(); });
    onToggleEntry(mnuFavslist, this, [this] { mnuFavslist_Click(); });
    onToggleEntry(mnuMenu->mnuPlaystop, this, [this] { mnuPlaystop_Click(); });
    onToggleEntry(mnuMenu->mnuPause, this, [this] { mnuPause_Click(); });
    onToggleEntry(mnuMenu->mnuMute1, this, [this] { mnuMute1_Click(); });
    connect(mnuFindStations, &QAction::triggered, this, &frmTANRO::mnuFindStations_Click);
    connect(mnuHistory, &QAction::triggered, this, &frmTANRO::mnuHistory_Click);
    connect(mnuSchedule, &QAction::triggered, this, &frmTANRO::mnuSchedule_Click);
    connect(mnuElinks, &QAction::triggered, this, &frmTANRO::mnuElinks_Click);
    connect(mnuSttray, &QAction::triggered, this, &frmTANRO::mnuSttray_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmTANRO::mnuAbout_Click);
    connect(mnuExit2, &QAction::triggered, this, &frmTANRO::mnuExit2_Click);
    // Runs each time the menu is about to open, not on a click.
    connect(mnuPstuff, &QMenu::aboutToShow, this, &frmTANRO::mnuPstuff_Click);
    connect(mnuLpstuff, &QAction::triggered, this, [this] { links_->mnuLpstuff_Click(); });
    connect(mnuCupdates, &QAction::triggered, this, [this] { links_->mnuCupdates_Click(); });
    connect(mnuLumon, &QAction::triggered, this, [this] { links_->mnuLumon_Click(); });
    connect(mnuLvimble, &QAction::triggered, this, [this] { links_->mnuLvimble_Click(); });
    connect(mnuLname5, &QAction::triggered, this, [this] { links_->mnuLname5_Click(); });

    connect(Frame4->Command1, &QPushButton::clicked, this, &frmTANRO::Command1_Click);
    connect(Frame4->Label12, &common::ClickLabel::clicked, this, &frmTANRO::Label12_Click);
    connect(Frame3->cmdSavefavs, &QPushButton::clicked, this, &frmTANRO::cmdSavefavs_Click);
    connect(Frame3->Label31, &common::ClickLabel::clicked, this, &frmTANRO::Label31_Click);

    connect(Frame5->Combo1, &QComboBox::activated, this, &frmTANRO::Combo1_Click);
    connect(Frame5->lblFavdisplay, &common::ClickLabel::clicked, this,
            &frmTANRO::lblFavdisplay_Click);
    connect(Frame5->Picture3, &common::ClickLabel::clicked, this, &frmTANRO::Picture3_Click);
    connect(Frame5->Label48, &common::ClickLabel::clicked, this, &frmTANRO::Label48_Click);
    connect(Frame5->Label47, &common::ClickLabel::clicked, this, &frmTANRO::Label47_Click);
    connect(Frame5->lblNextEntry, &common::ClickLabel::clicked, this, &frmTANRO::mnuSchedule_Click);

    connect(Command4, &QPushButton::clicked, this, &frmTANRO::Command4_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmTANRO::cmdExit_Click);
    connect(cmdAddtray, &QPushButton::clicked, this, &frmTANRO::cmdAddtray_Click);
    connect(Label33, &common::ClickLabel::clicked, this, &frmTANRO::Label33_Click);

    connect(mnuMenu->mnuShow, &QAction::triggered, this, &frmTANRO::mnuShow_Click);
    connect(mnuMenu->mnuHide, &QAction::triggered, this, &frmTANRO::mnuHide_Click);
    connect(mnuMenu->mnuExit, &QAction::triggered, this, &frmTANRO::mnuExit_Click);
    // Each tray station entry captures its own index, 0 to 9, matching the favourite field slots
    // mnuSta_Click uses.
    for (int i = 0; i < 10; ++i)
        connect(mnuMenu->mnuSta[i], &QAction::triggered, this, [this, i] { mnuSta_Click(i); });
}

// The user reaching for a station: the drop-down's list opening, the pointer on or the
// focus in the default favourite's name, the tray menu or its Stations opening, the
// stream tester opening; and a row chosen in Find Stations, once that window is made.
void frmTANRO::watchPlayIntent() {
    // Parented to the window, which deletes it, so intent_ is a plain pointer.
    intent_ = new PlayIntent(parts_.player, this);
    // The drop-down's popup container is shown when its list opens, which is the moment onShown
    // watches.
    intent_->onShown(Frame5->Combo1->view()->parentWidget());
    // The address is read when the pointer or focus arrives, so the current default favourite is
    // used even if it changed since start-up.
    intent_->onHoverOrFocus(Frame5->lblFavdisplay, [this] { return Frame4->txtAbfavurl->text(); });
    intent_->onOpening(mnuMenu);
    intent_->onOpening(mnuMenu->mnuMainsta);
    intent_->onShown(Frame5->tester->Text1);
}

// ---- Start-up ----------------------------------------------------------------------

void frmTANRO::Form_Load() {
    // Data files are read and options applied here rather than in the constructor; the last field
    // lets a start-up option send the window to the tray.
    const QStringList unreadable = loadDataFilesAndApplyOptions(
        {*this, *links_, parts_.player, parts_.dataFolder, [this] { cmdAddtray_Click(); }});
    // Streaming at start-up picks the default favourite.
    if (Frame4->chkAstream->isChecked())
        recording_->picked(Frame4->txtAbfavname->text());
    reportUnreadableFilesLater(this, parts_.messages, unreadable);
}

// ---- Start-up options and side panels -----------------------------------------------

void frmTANRO::reportSaveFailure(const QString& fileName, const QString& why) {
    app::reportSaveFailure(this, parts_.messages, parts_.dataFolder, fileName, why);
}

void frmTANRO::Command1_Click() {
    // The save's result goes to reportSaveFailure with the settings file name; the side panel
    // closes either way.
    reportSaveFailure(kSettingsFileName, saveStartupOptions(*this, parts_.dataFolder));
    panels_.closeSidePanel();
}

void frmTANRO::mnuStartops_Click() {
    panels_.toggleStartupOptions();
}

void frmTANRO::mnuFavslist_Click() {
    panels_.toggleFavouritesList();
}

void frmTANRO::mnuFindStations_Click() {
    // Made at the first opening, so start-up pays nothing for it.
    if (!findStations_) {
        directory::FindStationsHooks hooks;
        hooks.makeClient = directoryClients_;
        // A station chosen there plays through the stream tester, not straight on the player.
        hooks.play = [this](const QString& address) { Frame5->tester->play(address); };
        hooks.slotNames = [this] {
            QStringList names;
            for (const QLineEdit* field : Frame3->txtStaname)
                names << field->text();
            return names;
        };
        // Filling a slot also opens the favourites list when it is shut; mnuFavslist_Click
        // toggles, hence the check first.
        hooks.putInSlot = [this](int slot, const QString& name, const QString& address) {
            Frame3->fillSlot(slot, name, address);
            if (!mnuFavslist->isChecked())
                mnuFavslist_Click();
        };
        findStations_ = std::make_unique<directory::FindStationsWindow>(std::move(hooks), this);
        // With no current item the row is -1, which, like a row past the station list, gives an
        // empty address.
        intent_->onRowChosen(findStations_->lstResults, [window = findStations_.get()] {
            const int row =
                window->lstResults->indexOfTopLevelItem(window->lstResults->currentItem());
            return row >= 0 && row < window->stations().size() ? window->stations()[row].address
                                                               : QString();
        });
    }
    // Every opening shows, raises and activates the one window and puts the focus in its name
    // field.
    findStations_->show();
    findStations_->raise();
    findStations_->activateWindow();
    findStations_->txtName->setFocus();
}

void frmTANRO::mnuHistory_Click() {
    // Made at the first opening, so start-up pays nothing for it.
    if (!historyWindow_)
        historyWindow_ = std::make_unique<history::HistoryWindow>(
            history::HistoryWindow::Setup{*history_, parts_.shell,
                                          parts_.dataFolder +
                                              QLatin1String(common::kOptionsFileName),
                                          [this](const QString& fileName, const QString& why) {
                                              reportSaveFailure(fileName, why);
                                          }},
            this);
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
    historyWindow_->txtFilter->setFocus();
}

void frmTANRO::mnuSchedule_Click() {
    schedule_->showWindow(this);
}

// Making the schedule and starting it are separate, so the caller decides when it begins.
void frmTANRO::startSchedule() {
    schedule_->start();
}

QString frmTANRO::stationPlaying() const {
    // The favourite's name as picked; otherwise the address's host, or a file's name.
    const QString picked = recording_->request().station;
    if (!picked.isEmpty())
        return picked;
    // fromUserInput also accepts an address without a scheme or a plain local path; a path yields
    // just the file name, a web address its host without port or path.
    const QUrl url = QUrl::fromUserInput(parts_.player.URL());
    return url.isLocalFile() ? url.fileName() : url.host();
}

void frmTANRO::Label12_Click() {
    panels_.closeSidePanel();
}
void frmTANRO::Label31_Click() {
    panels_.closeSidePanel();
}

void frmTANRO::mnuElinks_Click() {
    panels_.closeSidePanel();
    links_->mnuElinks_Click();
}

void frmTANRO::mnuAbout_Click() {
    about_->mnuAbout_Click(this);
}

void frmTANRO::Command4_Click() {
    panels_.showStatusView();
}

void frmTANRO::Label33_Click() {
    panels_.toggleStatusView();
}

// ---- Favourites ------------------------------------------------------------------------

void frmTANRO::setPlaylistFiles(favourites::PlaylistChooser& chooser,
                                playlists::FetcherMaker fetchers) {
    playlistTransfer_ = std::make_unique<favourites::PlaylistTransfer>(
        *Frame3, chooser, parts_.messages, std::move(fetchers));
    // The buttons are enabled only once the transfer exists.
    Frame3->cmdImport->setEnabled(true);
    Frame3->cmdExport->setEnabled(true);
}

void frmTANRO::cmdSavefavs_Click() {
    // One snapshot is both written and shown, so the display matches what was saved.
    const favourites::Slots stations = Frame3->stations();
    reportSaveFailure(favourites::kFavouritesFileName,
                      favourites::writeFavouritesFile(
                          parts_.dataFolder + favourites::kFavouritesFileName, stations));
    showSavedFavourites(*this, stations);
    panels_.closeAfterSavingFavourites();
}

// ---- Playback ----------------------------------------------------------------------------

void frmTANRO::Combo1_Click() {
    const int slot = player::playPickedFavourite(
        *Frame5->Combo1, {Frame3->txtStaname, Frame3->txtStaurl}, parts_.player, Text2, Text3);
    // Only a favourite that was actually played is passed to the recording choices; a negative
    // slot leaves them as they were.
    if (slot >= 0)
        recording_->picked(Frame3->txtStaname[slot]->text());
}

void frmTANRO::lblFavdisplay_Click() {
    // The default favourite plays from the start-up options' address field and is recorded under
    // their name field.
    parts_.player.setURL(Frame4->txtAbfavurl->text());
    recording_->picked(Frame4->txtAbfavname->text());
}

void frmTANRO::mnuSta_Click(int index) {
    // Plays slot index and updates the combo box and tray marks; the name is recorded whatever
    // playSlot did.
    player::playSlot(index, {Frame3->txtStaname, Frame3->txtStaurl}, parts_.player, *Frame5->Combo1,
                     *mnuMenu->mnuStats);
    recording_->picked(Frame3->txtStaname[index]->text());
}

void frmTANRO::mnuPlaystop_Click() {
    player::toggleStop(parts_.player, *mnuMenu->mnuPlaystop);
}
void frmTANRO::mnuPause_Click() {
    player::togglePause(parts_.player, *mnuMenu->mnuPause);
}
void frmTANRO::mnuMute1_Click() {
    player::toggleMute(parts_.player, *mnuMenu->mnuMute1);
}

// ---- Tray ----------------------------------------------------------------------------------

void frmTANRO::mnuHide_Click() {
    tray::minimiseAndHide(this);
}

void frmTANRO::cmdAddtray_Click() {
    // The tray is given the drop-down's current text.
    tray_.sendToTray(*mnuMenu, Frame5->Combo1->currentText());
}

void frmTANRO::mnuShow_Click() {
    tray_.bringBack(*mnuMenu);
}

void frmTANRO::Form_MouseMove(int, int, float x, float) {
    // Each decoded request maps to one action, and None does nothing.
    switch (tray::decodeTrayNotification(x)) {
    case tray::TrayRequest::Restore:
        mnuShow_Click();
        break;
    case tray::TrayRequest::PopUpMenu:
        mnuMenu->popup(QCursor::pos());
        break;
    case tray::TrayRequest::None:
        break;
    }
}

bool frmTANRO::event(QEvent* e) {
    // Only the tray icon's notifications reach the tray decoding; ordinary pointer
    // movement over the window never does.
    if (e->type() == platform::WindowMessageEvent::eventType()) {
        const auto* m = static_cast<platform::WindowMessageEvent*>(e);
        if (m->message == tray::kTrayCallbackMessage)
            Form_MouseMove(0, 0, static_cast<float>(m->lParam) * platform::kTwipsPerPixelX, 0);
        // Every window-message event is consumed here, including those with other message numbers.
        return true;
    }
    return QMainWindow::event(e);
}

// ---- Links, help and About --------------------------------------------------------------

void frmTANRO::mnuPstuff_Click() {
    links_->mnuPstuff_Click();
}
void frmTANRO::Picture3_Click() {
    links_->Picture3_Click();
}

// ---- Exits -----------------------------------------------------------------------------------

void frmTANRO::Label47_Click() {
    // Unloads the links before closing; closeEvent then runs as for any close.
    links_->unload();
    close();
}

// The event is never ignored, so the close always goes ahead.
void frmTANRO::closeEvent(QCloseEvent* e) {
    // The window's own close button exits as the "Exit" label does.
    links_->unload();
    // The search window belongs to this one and goes with it.
    if (findStations_)
        findStations_->close();
    if (historyWindow_)
        historyWindow_->close();
    // The schedule window exists only once opened; null means there is nothing to close.
    if (schedule_->window() != nullptr)
        schedule_->window()->close();
    QMainWindow::closeEvent(e);
}

void frmTANRO::cmdExit_Click() {
    // Closing first lets closeEvent close the secondary windows before the program is ended.
    close();
    parts_.endProgram();
}

void frmTANRO::mnuExit_Click() {
    // Same as cmdExit_Click, with the tray icon removed first.
    tray_.removeIcon();
    close();
    parts_.endProgram();
}

} // namespace app
