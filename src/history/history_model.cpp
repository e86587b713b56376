/*
 * Presents TitleHistory as a three-column table whose row 0 is the newest entry. The constructor
 * turns each of the history's paired before and after signals into the matching begin and end
 * model call, so views get row-level changes. The oldest entry leaves as the last row, the newest
 * arrives as row 0, and a reset resets the whole table.
 */
#include "history/history_model.h"

#include "common/remote_text.h"
#include "history/history_export.h"
#include "history/title_history.h"

namespace history {

HistoryModel::HistoryModel(const TitleHistory& history, QObject* parent)
    : QAbstractTableModel(parent), history_(history) {
    connect(&history_, &TitleHistory::aboutToRemoveOldest, this, [this] {
        // Read before the oldest entry goes, so last is still the row being removed.
        const int last = rowCount() - 1;
        beginRemoveRows({}, last, last);
    });
    connect(&history_, &TitleHistory::removedOldest, this, [this] { endRemoveRows(); });
    connect(&history_, &TitleHistory::aboutToAddNewest, this,
            [this] { beginInsertRows({}, 0, 0); });
    connect(&history_, &TitleHistory::addedNewest, this, [this] { endInsertRows(); });
    connect(&history_, &TitleHistory::aboutToReset, this, [this] { beginResetModel(); });
    connect(&history_, &TitleHistory::wasReset, this, [this] { endResetModel(); });
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(history_.entries().size());
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : cColumns;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    // A row past the current count gives no data instead of indexing the history.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryEntry& e = history_.entries()[std::size_t(index.row())];
    const QString text = index.column() == cTime      ? shownTime(e.began)
                         : index.column() == cStation ? e.station
                                                      : e.title;
    if (role == Qt::DisplayRole)
        return text;
    // The time column has no tooltip; the other texts go through plainToolTip.
    if (role == Qt::ToolTipRole && index.column() != cTime)
        return common::plainToolTip(text);
    return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case cTime:
        return tr("Time");
    case cStation:
        return tr("Station");
    case cTitle:
        return tr("Title");
    default:
        return {};
    }
}

} // namespace history
