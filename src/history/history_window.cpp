/*
 * Builds the title-history window: a filter box over a QSortFilterProxyModel of HistoryModel, a
 * table of the shown rows, and buttons to copy, look up and export. Every action reads
 * TitleHistory's entries by mapping proxy rows back to source rows. As a result, the filter
 * decides what export takes, while the selection decides what copy and look-up take. The chosen
 * search engine is saved to the options file each time it changes. The count label follows
 * additions, problems and the filter.
 */
#include "history/history_window.h"

#include "common/program_options.h"
#include "common/quoted_fields.h"
#include "history/history_model.h"
#include "history/title_history.h"
#include "history/title_search.h"
#include "platform/shell.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace history {

// Asks for the export path; a cancelled dialog gives no target.
std::optional<HistoryWindow::ExportTarget> askExportFile(QWidget* parent) {
    const QString text = QObject::tr("Text file (*.txt)");
    const QString csv = QObject::tr("CSV file (*.csv)");
    QString filter = text;
    const QString path =
        QFileDialog::getSaveFileName(parent, QObject::tr("Export Title History"),
                                     QDir::homePath() + QStringLiteral("/title-history.txt"),
                                     text + QStringLiteral(";;") + csv, &filter);
    if (path.isEmpty())
        return std::nullopt;
    // Either the CSV filter or a .csv ending makes CSV, so list.csv saved under the text filter is
    // still written as CSV.
    const bool isCsv = filter == csv || path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
    return HistoryWindow::ExportTarget{path, isCsv ? ExportFormat::Csv : ExportFormat::Text};
}

// chooseExportFile starts as askExportFile; exportShown calls through that member.
HistoryWindow::HistoryWindow(Setup setup, QWidget* parent)
    : QWidget(parent, Qt::Window), chooseExportFile(askExportFile), txtFilter(new QLineEdit(this)),
      lstTitles(new QTableView(this)), cmbEngine(new QComboBox(this)),
      cmdCopy(new QPushButton(tr("&Copy"), this)), cmdLookUp(new QPushButton(tr("&Look Up"), this)),
      cmdExport(new QPushButton(tr("&Export…"), this)), lblCount(new QLabel(this)),
      lblStatus(new QLabel(this)), setup_(std::move(setup)),
      model_(new HistoryModel(setup_.history, this)), shown_(new QSortFilterProxyModel(this)) {
    setObjectName("frmHistory");
    setWindowTitle(tr("Title History"));
    // The history is loaded here, after model_ has been built on it in the initializer list.
    setup_.history.load();

    shown_->setSourceModel(model_);
    // Column -1 matches the filter against every column, so a typed date or hour also filters.
    shown_->setFilterKeyColumn(-1); // title and station (and time)
    shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);

    txtFilter->setObjectName("txtFilter");
    txtFilter->setPlaceholderText(tr("Filter by title or station"));
    txtFilter->setAccessibleName(tr("Filter"));
    txtFilter->setClearButtonEnabled(true);
    txtFilter->setMaxLength(200);
    // The count is refreshed with the filter, because the number of shown rows changes with it.
    connect(txtFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        shown_->setFilterFixedString(text);
        showCount();
    });

    lstTitles->setObjectName("lstTitles");
    lstTitles->setAccessibleName(tr("Titles heard"));
    lstTitles->setModel(shown_);
    lstTitles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstTitles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstTitles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstTitles->setWordWrap(false);
    lstTitles->setTextElideMode(Qt::ElideRight);
    // Rows of one height, so that a flood of titles costs no measuring of each.
    lstTitles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstTitles->verticalHeader()->hide();
    lstTitles->horizontalHeader()->setSectionResizeMode(HistoryModel::cTitle, QHeaderView::Stretch);
    lstTitles->setColumnWidth(HistoryModel::cTime, 140);
    lstTitles->setColumnWidth(HistoryModel::cStation, 160);
    connect(lstTitles, &QTableView::activated, this, &HistoryWindow::lookUpSelected);
    // A widget shortcut acts only while the table has focus, so the copy key still works normally
    // in the filter box.
    auto* copyKey = new QShortcut(QKeySequence::Copy, lstTitles);
    copyKey->setContext(Qt::WidgetShortcut);
    connect(copyKey, &QShortcut::activated, this, &HistoryWindow::copySelected);

    cmbEngine->setObjectName("cmbEngine");
    cmbEngine->setAccessibleName(tr("Search with"));
    cmbEngine->addItems(searchEngineNames());
    // The engine read from the options file goes through searchEngineOrDefault before it is shown.
    cmbEngine->setCurrentText(
        searchEngineOrDefault(common::readProgramOptions(setup_.optionsFile).titleSearchEngine));
    connect(cmbEngine, &QComboBox::activated, this, &HistoryWindow::engineChosen);

    // Both labels show plain text, so a copied title quoted in the status never reads as markup.
    for (QLabel* label : {lblCount, lblStatus}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    lblCount->setObjectName("lblCount");
    lblStatus->setObjectName("lblStatus");
    cmdCopy->setObjectName("cmdCopy");
    cmdLookUp->setObjectName("cmdLookUp");
    cmdExport->setObjectName("cmdExport");
    connect(cmdCopy, &QPushButton::clicked, this, &HistoryWindow::copySelected);
    connect(cmdLookUp, &QPushButton::clicked, this, &HistoryWindow::lookUpSelected);
    connect(cmdExport, &QPushButton::clicked, this, &HistoryWindow::exportShown);
    for (QPushButton* b : {cmdCopy, cmdLookUp, cmdExport})
        b->setAccessibleName(b->text().remove('&').remove(QChar(0x2026)));

    auto* searchWith = new QLabel(tr("&with"), this);
    searchWith->setBuddy(cmbEngine);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy);
    buttons->addWidget(cmdLookUp);
    buttons->addWidget(searchWith);
    buttons->addWidget(cmbEngine);
    buttons->addStretch(1);
    buttons->addWidget(cmdExport);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtFilter);
    layout->addWidget(lstTitles, 1);
    layout->addLayout(buttons);
    layout->addWidget(lblCount);
    layout->addWidget(lblStatus);
    resize(720, 480);

    // The count follows new titles and any problem the history reports.
    connect(&setup_.history, &TitleHistory::addedNewest, this, &HistoryWindow::showCount);
    connect(&setup_.history, &TitleHistory::problemArose, this, &HistoryWindow::showCount);
    showCount();
}

HistoryWindow::~HistoryWindow() = default;

QList<HistoryEntry> HistoryWindow::shownEntries() const {
    QList<HistoryEntry> out;
    const HistoryEntries& all = setup_.history.entries();
    // Rows are taken in the proxy's order, so the export holds only what the filter shows.
    for (int row = 0; row < shown_->rowCount(); ++row)
        out << all[std::size_t(shown_->mapToSource(shown_->index(row, 0)).row())];
    return out;
}

QList<HistoryEntry> HistoryWindow::selectedEntries() const {
    QModelIndexList rows = lstTitles->selectionModel()->selectedRows();
    // With no selected row the current index stands in; any column of it maps to the same source
    // row.
    if (rows.isEmpty() && lstTitles->currentIndex().isValid())
        rows << lstTitles->currentIndex();
    // Sorted by shown row, so copied titles keep the table's top-to-bottom order whatever order
    // they were selected in.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<HistoryEntry> out;
    const HistoryEntries& all = setup_.history.entries();
    for (const QModelIndex& index : rows)
        out << all[std::size_t(shown_->mapToSource(index).row())];
    return out;
}

void HistoryWindow::copySelected() {
    QStringList titles;
    for (const HistoryEntry& e : selectedEntries())
        titles << e.title;
    if (titles.isEmpty()) {
        setStatus(tr("Select a title to copy."));
        return;
    }
    // Several titles go to the clipboard one per line.
    QApplication::clipboard()->setText(titles.join(QLatin1Char('\n')));
    setStatus(titles.size() == 1 ? tr("Copied \"%1\".").arg(titles.front())
                                 : tr("Copied %1 titles.").arg(titles.size()));
}

void HistoryWindow::lookUpSelected() {
    const QList<HistoryEntry> selected = selectedEntries();
    if (selected.isEmpty()) {
        setStatus(tr("Select a title to look up."));
        return;
    }
    // Only the first selected title, in shown order, is looked up.
    const QUrl address = searchAddress(cmbEngine->currentText(), selected.front().title);
    // The address is fully percent-encoded, so it holds no spaces when appended to the command.
    if (!setup_.shell.execute(QStringLiteral("explorer ") + address.toString(QUrl::FullyEncoded),
                              platform::SW_SHOWNORMAL))
        setStatus(tr("The web browser could not be opened."));
    else
        setStatus(
            tr("Looking up \"%1\" with %2.").arg(selected.front().title, cmbEngine->currentText()));
}

void HistoryWindow::exportShown() {
    const std::optional<ExportTarget> target = chooseExportFile(this);
    if (!target)
        return;
    // The filtered rows are exported, not the selection.
    const QList<HistoryEntry> entries = shownEntries();
    const QString why =
        common::saveFileAtomically(target->path, exportBytes(entries, target->format));
    // %n picks the singular or plural form from the entry count; a failure shows the path and the
    // reason.
    setStatus(
        why.isEmpty()
            ? tr("Exported %n title(s) to %1.", nullptr, int(entries.size()))
                  .arg(QDir::toNativeSeparators(target->path))
            : tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(target->path), why));
}

void HistoryWindow::engineChosen() {
    // Saved at once on each choice, not when the window closes.
    const QString why = common::saveTitleSearchEngine(setup_.optionsFile, cmbEngine->currentText());
    // The choice holds for this run either way; the user learns it will not outlast it.
    if (!why.isEmpty() && setup_.reportSaveFailure)
        setup_.reportSaveFailure(QLatin1String(common::kOptionsFileName), why);
}

void HistoryWindow::showCount() {
    const QString problem = setup_.history.problem();
    const int all = int(setup_.history.entries().size());
    const int shown = shown_->rowCount();
    // With 120 titles and 7 shown this reads "7 of 120 titles shown."; with all shown, it reads
    // "120 titles."
    QString text = shown == all ? tr("%n title(s).", nullptr, all)
                                : tr("%1 of %n title(s) shown.", nullptr, all).arg(shown);
    if (!problem.isEmpty())
        text += QLatin1Char(' ') + problem;
    lblCount->setText(text);
}

void HistoryWindow::setStatus(const QString& text) {
    lblStatus->setText(text);
}

} // namespace history
