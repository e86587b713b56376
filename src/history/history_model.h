#pragma once

#include <QAbstractTableModel>

namespace history {

class TitleHistory;

// The history as a table, newest first: time, station, title. It follows the history row by
// row, so that a view keeps its selection and scroll position while titles arrive. Texts
// are shown as the plain text they are (the display role is never read as markup).
class HistoryModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { cTime, cStation, cTitle, cColumns };

    explicit HistoryModel(const TitleHistory& history, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TitleHistory& history_;
};

} // namespace history
