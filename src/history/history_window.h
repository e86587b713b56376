#pragma once

#include "history/history_export.h"

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace platform {
class Shell;
}

namespace history {

class HistoryModel;
class TitleHistory;

// The "Title History" window: the titles heard, newest first, filtered as the user types
// (title or station, any case). The selected title can be copied, looked up on the web with
// the engine chosen here (kept in korvant.ini) through the desktop's opener, and the list
// as shown exported as a text or CSV file.
class HistoryWindow final : public QWidget {
    Q_OBJECT
public:
    struct Setup {
        TitleHistory& history;
        platform::Shell& shell;
        QString optionsFile; // korvant.ini, with its path
        // Tells the user the options file could not be saved (its name and why).
        std::function<void(const QString& fileName, const QString& why)> reportSaveFailure;
    };
    struct ExportTarget {
        QString path;
        ExportFormat format;
    };

    explicit HistoryWindow(Setup setup, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    void copySelected();
    void lookUpSelected();
    void exportShown();
    // The entries the list shows now, in its order.
    QList<HistoryEntry> shownEntries() const;

    // Where an export goes; the desktop's save dialog unless replaced (tests answer here).
    std::function<std::optional<ExportTarget>(QWidget* parent)> chooseExportFile;

    QLineEdit* txtFilter;
    QTableView* lstTitles;
    QComboBox* cmbEngine;
    QPushButton* cmdCopy;
    QPushButton* cmdLookUp;
    QPushButton* cmdExport;
    QLabel* lblCount;  // how many titles, and a problem of the file
    QLabel* lblStatus; // what the last button did

private:
    QList<HistoryEntry> selectedEntries() const;
    void engineChosen();
    void showCount();
    void setStatus(const QString& text);

    Setup setup_;
    HistoryModel* model_;
    QSortFilterProxyModel* shown_;
};

// The desktop's save dialog for an export: a text or CSV file, by the filter chosen or the
// name's ending.
std::optional<HistoryWindow::ExportTarget> askExportFile(QWidget* parent);

} // namespace history
