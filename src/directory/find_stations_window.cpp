/*
 * A window that searches the community station directory as the user types and lists the results a
 * page at a time. Edits in the five fields restart a single-shot pause timer. When it fires, or
 * Return is pressed, searchNow builds a SearchQuery and search hands it to the DirectoryClient,
 * which hooks_.makeClient makes on first need. showAnswer fills stations_ and the tree in the same
 * order, so selected maps a row directly to its Station. shown_ and more_ record what is listed
 * and drive the paging buttons, while Play and the slot menu pass the selected station to the
 * program through FindStationsHooks.
 */
#include "directory/find_stations_window.h"

#include "common/quoted_fields.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace directory {

namespace {

// These are the results tree's columns in display order; cColumns is their count.
enum Column { cName, cCountry, cCodec, cTags, cVotes, cColumns };

// Tool tips are rich text whenever they look like it; escaped text inside a paragraph is
// always shown exactly as it is.
QString plainToolTip(const QString& text) {
    // pre-wrap keeps the line breaks, such as the one between a station's name and its address in
    // the name tool tip.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString codecText(const Station& s) {
    // For example, this gives "MP3 128 kbit/s", or "128 kbit/s" with no codec, or just the codec
    // when the bitrate is 0 or less.
    if (s.bitrate > 0 && !s.codec.isEmpty())
        return QStringLiteral("%1 %2 kbit/s").arg(s.codec).arg(s.bitrate);
    if (s.bitrate > 0)
        return QStringLiteral("%1 kbit/s").arg(s.bitrate);
    return s.codec;
}

// A menu entry's text shows '&' as a mnemonic marker unless doubled.
QString menuText(const QString& text) {
    // For example, "Rock & Roll" becomes "Rock && Roll", which the menu shows with a single
    // ampersand.
    return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

FindStationsWindow::FindStationsWindow(FindStationsHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), txtName(new QLineEdit(this)), txtTag(new QLineEdit(this)),
      txtCountry(new QLineEdit(this)), txtLanguage(new QLineEdit(this)),
      txtCodec(new QLineEdit(this)), lstResults(new QTreeWidget(this)), lblStatus(new QLabel(this)),
      cmdPrevious(new QPushButton(tr("Previous 100"), this)),
      cmdNext(new QPushButton(tr("Next 100"), this)), cmdPlay(new QPushButton(tr("Play"), this)),
      cmdPutInSlot(new QPushButton(tr("Put in slot…"), this)), mnuSlots(new QMenu(this)),
      hooks_(std::move(hooks)), typing_(new QTimer(this)) {
    setObjectName("frmFindStations");
    setWindowTitle(tr("Find Stations"));
    // The window is not deleted on close, so its fields, results and client remain for the next
    // time it is shown.
    setAttribute(Qt::WA_DeleteOnClose, false);

    txtName->setObjectName("txtName");
    txtName->setPlaceholderText(tr("Station name"));
    txtName->setClearButtonEnabled(true);
    txtTag->setObjectName("txtTag");
    txtTag->setPlaceholderText(tr("e.g. jazz"));
    txtCountry->setObjectName("txtCountry");
    txtLanguage->setObjectName("txtLanguage");
    txtCodec->setObjectName("txtCodec");
    txtCodec->setPlaceholderText(tr("e.g. MP3, AAC, OGG"));
    auto* fields = new QFormLayout;
    fields->addRow(tr("&Name:"), txtName);
    fields->addRow(tr("&Tag:"), txtTag);
    fields->addRow(tr("C&ountry:"), txtCountry);
    fields->addRow(tr("&Language:"), txtLanguage);
    fields->addRow(tr("Co&dec:"), txtCodec);
    for (QLineEdit* e : {txtName, txtTag, txtCountry, txtLanguage, txtCodec}) {
        e->setMaxLength(100);
        // labelForField returns the QLabel that addRow made; its text without the mnemonic '&'
        // becomes the field's accessible name, so "C&ountry:" gives "Country:".
        e->setAccessibleName(static_cast<QLabel*>(fields->labelForField(e))->text().remove('&'));
        // textEdited fires only for the user's own edits, not for text set by code.
        connect(e, &QLineEdit::textEdited, this, &FindStationsWindow::typed);
        connect(e, &QLineEdit::returnPressed, this, &FindStationsWindow::searchNow);
    }

    lstResults->setObjectName("lstResults");
    lstResults->setAccessibleName(tr("Stations found"));
    lstResults->setColumnCount(cColumns);
    lstResults->setHeaderLabels({tr("Name"), tr("Country"), tr("Codec"), tr("Tags"), tr("Votes")});
    lstResults->setRootIsDecorated(false);
    lstResults->setUniformRowHeights(true);
    lstResults->setAllColumnsShowFocus(true);
    lstResults->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResults->setTextElideMode(Qt::ElideRight);
    lstResults->header()->setStretchLastSection(false);
    lstResults->header()->setSectionResizeMode(cName, QHeaderView::Stretch);
    lstResults->setColumnWidth(cCountry, 120);
    lstResults->setColumnWidth(cCodec, 110);
    lstResults->setColumnWidth(cTags, 160);
    lstResults->setColumnWidth(cVotes, 60);
    connect(lstResults, &QTreeWidget::itemSelectionChanged, this,
            &FindStationsWindow::selectionChanged);
    // Activation, by double-click or Enter, plays the row just as the Play button does.
    connect(lstResults, &QTreeWidget::itemActivated, this, [this] { playSelected(); });

    lblStatus->setObjectName("lblStatus");
    // Plain text, so an error message from the directory is shown exactly as it is.
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setWordWrap(true);
    // Read out as what it says (the count, or why there is none), which a label with no
    // name of its own is, and announced when it changes; what the line is goes in the
    // description.
    lblStatus->setAccessibleDescription(tr("Search status"));

    cmdPrevious->setObjectName("cmdPrevious");
    cmdNext->setObjectName("cmdNext");
    cmdPlay->setObjectName("cmdPlay");
    cmdPutInSlot->setObjectName("cmdPutInSlot");
    mnuSlots->setObjectName("mnuSlots");
    cmdPutInSlot->setMenu(mnuSlots);
    connect(mnuSlots, &QMenu::aboutToShow, this, &FindStationsWindow::fillSlotMenu);
    connect(cmdPrevious, &QPushButton::clicked, this, &FindStationsWindow::showPreviousPage);
    connect(cmdNext, &QPushButton::clicked, this, &FindStationsWindow::showNextPage);
    connect(cmdPlay, &QPushButton::clicked, this, &FindStationsWindow::playSelected);
    // Every button starts disabled; answers enable the paging buttons and a usable selection
    // enables Play and Put in slot.
    for (QPushButton* b : {cmdPrevious, cmdNext, cmdPlay, cmdPutInSlot}) {
        b->setAccessibleName(b->text());
        b->setEnabled(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdPrevious);
    buttons->addWidget(cmdNext);
    buttons->addStretch(1);
    buttons->addWidget(cmdPlay);
    buttons->addWidget(cmdPutInSlot);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(lstResults, 1);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);
    resize(720, 520);

    typing_->setSingleShot(true);
    typing_->setInterval(kTypingPauseMs);
    connect(typing_, &QTimer::timeout, this, &FindStationsWindow::searchNow);
    setStatus(tr("Type a station name, or a tag, country, language or codec."));
}

FindStationsWindow::~FindStationsWindow() = default;

SearchQuery FindStationsWindow::fieldsQuery() const {
    SearchQuery q;
    q.name = txtName->text().trimmed();
    q.tag = txtTag->text().trimmed();
    q.country = txtCountry->text().trimmed();
    q.language = txtLanguage->text().trimmed();
    q.codec = txtCodec->text().trimmed();
    return q;
}

void FindStationsWindow::setStatus(const QString& text) {
    lblStatus->setText(text);
    // Every new status clears the tool tip, so an earlier loader message does not linger on an
    // unrelated line.
    lblStatus->setToolTip(QString());
}

void FindStationsWindow::typed() {
    // Each edit restarts the pause, so a word typed quickly is one search. The pages
    // listed are no longer those of the words in the fields.
    typing_->start();
    cmdPrevious->setEnabled(false);
    cmdNext->setEnabled(false);
}

void FindStationsWindow::searchNow() {
    typing_->stop();
    search(fieldsQuery());
}

bool FindStationsWindow::fieldsShowWhatIsListed() const {
    // The listed offset is copied into the fields' query, so only the search words are compared
    // and paging itself never counts as a change.
    SearchQuery fields = fieldsQuery();
    fields.offset = shown_.offset;
    return fields == shown_;
}

void FindStationsWindow::showNextPage() {
    // Paging is refused during a search, and also after edits that have not been searched, since
    // the next page would belong to other words.
    if (!more_ || searching_ || !fieldsShowWhatIsListed())
        return;
    SearchQuery q = shown_;
    q.offset += kPageSize;
    search(q);
}

void FindStationsWindow::showPreviousPage() {
    if (shown_.offset <= 0 || searching_ || !fieldsShowWhatIsListed())
        return;
    SearchQuery q = shown_;
    // For example, an offset of 50 goes back to 0, not to -50.
    q.offset = std::max(0, q.offset - kPageSize);
    search(q);
}

void FindStationsWindow::showNothing(const SearchQuery& query) {
    stations_.clear();
    lstResults->clear();
    more_ = false;
    shown_ = query;
    cmdPrevious->setEnabled(false);
    cmdNext->setEnabled(false);
    // With the list empty, this disables Play and Put in slot.
    selectionChanged();
}

void FindStationsWindow::search(const SearchQuery& query) {
    // Cleared fields cancel any search in flight, so a late answer cannot refill the list.
    if (query.isEmpty()) {
        if (client_)
            client_->cancel();
        searching_ = false;
        showNothing(query);
        setStatus(tr("Type a station name, or a tag, country, language or codec."));
        return;
    }
    // The client is made on the first non-empty search only; if that fails, later searches show
    // the same message without trying again.
    if (!clientTried_) {
        clientTried_ = true;
        if (hooks_.makeClient)
            client_ = hooks_.makeClient(&clientError_);
    }
    if (!client_) {
        // The loader's own message names libraries and paths: the tooltip has it.
        setStatus(tr("The station directory cannot be searched: the part of the program "
                     "that searches it is missing or damaged. Installing the program again "
                     "should mend this."));
        if (!clientError_.isEmpty())
            lblStatus->setToolTip(plainToolTip(clientError_));
        return;
    }
    // searching_ holds off paging until the answer arrives.
    searching_ = true;
    cmdPrevious->setEnabled(false);
    cmdNext->setEnabled(false);
    setStatus(tr("Searching…"));
    // The window may close or search again before the answer; the client never calls
    // back for an abandoned search, and drops every callback when it is destroyed.
    client_->search(query,
                    [this, query](const SearchAnswer& answer) { showAnswer(query, answer); });
}

void FindStationsWindow::showAnswer(const SearchQuery& query, const SearchAnswer& answer) {
    searching_ = false;
    if (!answer.error.isEmpty()) {
        // The rows of an earlier search would pass for this one's.
        showNothing(query);
        setStatus(answer.error);
        return;
    }
    // shown_ changes only when an answer arrives, never when a search starts, so paging stays tied
    // to what is listed.
    shown_ = query;
    more_ = answer.more;
    stations_ = answer.stations;

    // Updates are paused so that all the rows are added and painted in one go.
    lstResults->setUpdatesEnabled(false);
    lstResults->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(stations_.size());
    for (const Station& s : stations_) {
        auto* item = new QTreeWidgetItem;
        item->setText(cName, s.name.isEmpty() ? tr("(no name)") : s.name);
        item->setText(cCountry, s.country);
        item->setText(cCodec, codecText(s));
        item->setText(cTags, s.tags);
        item->setText(cVotes, QString::number(s.votes));
        item->setTextAlignment(cVotes, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(cName, plainToolTip(s.playable() ? s.name + QLatin1Char('\n') + s.address
                                                          : s.name + QLatin1Char('\n') +
                                                                tr("(no usable stream address)")));
        item->setToolTip(cTags, plainToolTip(s.tags));
        // A station that cannot be played keeps its row but its name is drawn in the disabled
        // colour.
        if (!s.playable())
            item->setForeground(cName, palette().brush(QPalette::Disabled, QPalette::Text));
        items << item;
    }
    lstResults->addTopLevelItems(items);
    lstResults->setUpdatesEnabled(true);

    cmdPrevious->setEnabled(shown_.offset > 0);
    cmdNext->setEnabled(more_);
    if (stations_.isEmpty())
        setStatus(shown_.offset > 0 ? tr("No more stations.") : tr("No stations found."));
    else
        setStatus(tr("Stations %1 to %2%3, most popular first.")
                      .arg(shown_.offset + 1)
                      .arg(shown_.offset + stations_.size())
                      .arg(more_ ? tr(" (more with \"Next 100\")") : QString()));
    selectionChanged();
}

const Station* FindStationsWindow::selected() const {
    const QList<QTreeWidgetItem*> items = lstResults->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const int row = lstResults->indexOfTopLevelItem(items.first());
    // The rows were added in the order of stations_, so the row index is the station's index; the
    // bounds check covers a list that no longer matches.
    return row >= 0 && row < stations_.size() ? &stations_[row] : nullptr;
}

void FindStationsWindow::selectionChanged() {
    const Station* s = selected();
    const bool usable = s != nullptr && s->playable();
    cmdPlay->setEnabled(usable);
    cmdPutInSlot->setEnabled(usable);
    // The status line is overwritten only when an unusable row is selected; otherwise it keeps the
    // count.
    if (s != nullptr && !usable)
        setStatus(tr("This station has no usable stream address, so it cannot be played or "
                     "put in a slot."));
}

void FindStationsWindow::playSelected() {
    const Station* s = selected();
    if (s == nullptr || !s->playable())
        return;
    if (hooks_.play)
        hooks_.play(s->address);
    // A station without a uuid cannot be counted, but it still plays.
    if (client_ && !s->uuid.isEmpty())
        client_->countClick(s->uuid);
    setStatus(tr("Playing \"%1\".").arg(s->name));
}

void FindStationsWindow::putSelectedInSlot(int slot) {
    const Station* s = selected();
    if (s == nullptr || !s->playable() || slot < 0 || !hooks_.putInSlot)
        return;
    // The name as the favourites file stores it (a double quote becomes ').
    hooks_.putInSlot(slot, common::storableName(s->name), s->address);
    // Slots are numbered from 1 for the user and from 0 in the hooks.
    setStatus(tr("\"%1\" is in slot %2 of the favourites editor; \"Save List\" keeps it.")
                  .arg(s->name)
                  .arg(slot + 1));
}

void FindStationsWindow::fillSlotMenu() {
    mnuSlots->clear();
    const QStringList names = hooks_.slotNames ? hooks_.slotNames() : QStringList();
    // The menu always lists ten slots; a missing or empty name shows "(empty)" and a long name is
    // cut to 60 characters, for example "3: Jazz FM".
    for (int i = 0; i < 10; ++i) {
        const QString name = names.value(i);
        QAction* a = mnuSlots->addAction(menuText(QStringLiteral("%1: %2").arg(i + 1).arg(
            name.isEmpty() ? tr("(empty)") : name.left(60))));
        // i is captured by value, so each entry fills its own slot.
        connect(a, &QAction::triggered, this, [this, i] { putSelectedInSlot(i); });
    }
}

} // namespace directory
