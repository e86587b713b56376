/*
 * A test fixture that gives each Links test a main window whose "PindleChat" menu holds five
 * placeholder entries, a fresh temporary data folder, and fake browser, shell and message box
 * objects. A test usually writes links.dat with writeLinksFile first and then calls makeLinks,
 * which builds a Links over the menu, the data folder and the fakes. Afterwards the test can read
 * results back: captions() returns the menu title and entry texts, linksFileBytes() returns the
 * file's bytes, and the fakes' logs record what was opened or shown.
 */
#pragma once

// A main window's links menu, a temporary data folder and the platform fakes, ready for
// a Links subsystem to be made over them.
#include "fakes.h"
#include "links/frm_pindle.h"
#include "links/links.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace links_test {

inline const QString kCommunity = QStringLiteral(TEST_COMMUNITY_HOST);
inline const QString kFerrow = QStringLiteral(TEST_FERROW_HOST);
// The address the window is expected to open first when it loads; the tests look for it as
// "Navigate " followed by this text.
inline const QString kFirstPage =
    QStringLiteral("http://") + kCommunity + QStringLiteral("/manage_events_picker.php");

// The record's bytes as the links file holds them.
inline QByteArray recordLine(const QStringList& fields) {
    // Each field is quoted and the fields are joined by commas, with a CRLF at the end; {"a","b"}
    // becomes "a","b" followed by \r\n. Fields are written exactly as given, with no escaping.
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += '"' + fields[i].toUtf8() + '"';
    }
    return line + "\r\n";
}

// Eleven fields: the first six are the menu title and the five entry names, and the last five are
// the entries' addresses. Entry i's address is therefore field 6+i, so entry 1 (Check for Updates)
// opens field 7.
inline const QStringList kSavedRecord = {"Radio Friends",
                                         "Chat",
                                         "Updates",
                                         "Umon",
                                         "Vimble",
                                         "Fifth",
                                         "http://127.0.0.1:1/chat",
                                         "http://127.0.0.1:1/updates",
                                         "http://127.0.0.1:1/umon",
                                         "http://127.0.0.1:1/vimble",
                                         "http://127.0.0.1:1/fifth"};

class LinksTest : public ::testing::Test {
protected:
    // The five captions are placeholders that a load is expected to replace with names from the
    // file, as captions() then shows.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        window.setWindowTitle("Korvant");
        menu.mnuPstuff = window.menuBar()->addMenu("PindleChat");
        const char* captions[] = {"Stuff", "Check for Updates", "Start KeltUmon", "Launch Vimble",
                                  "..."};
        for (int i = 0; i < 5; ++i)
            menu.entries[i] = menu.mnuPstuff->addAction(captions[i]);
    }

    // The "Dornel" subfolder does not exist until writeDataFile creates it, so a test that writes
    // nothing gets a Links with no data folder on disk.
    QString dataFolder() const { return folder.path() + "/Dornel/"; }
    QString linksFile() const { return dataFolder() + "links.dat"; }

    void writeLinksFile(const QByteArray& bytes) { writeDataFile("links.dat", bytes); }
    void writeDataFile(const QString& name, const QByteArray& bytes) {
        // mkpath does nothing when the folder already exists. Opening the file WriteOnly truncates
        // it, so repeated writes within a test replace the earlier contents.
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray linksFileBytes() const {
        QFile file(linksFile());
        // A missing or unreadable file reads as empty, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    links::Links& makeLinks() {
        // Each call builds a new Links and then destroys the previous one. Loop tests depend on
        // this to reload a rewritten file. A reference returned earlier is invalid after the next
        // call.
        links = std::make_unique<links::Links>(menu, dataFolder(), browsers, shell, messages);
        return *links;
    }

    QStringList captions() const {
        // The title comes first and the entries follow in menu order, so the result lines up with
        // fields 0 to 5 of a record.
        QStringList result{menu.mnuPstuff->title()};
        for (QAction* entry : menu.entries)
            result << entry->text();
        return result;
    }

    // Lets a closed window be destroyed, as the event loop would.
    static void settle() {
        // Objects passed to deleteLater are only freed when DeferredDelete events are delivered,
        // which this forces outside a running event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // Members are destroyed in reverse order. links is therefore destroyed before the fakes, menu
    // and window it was built over, and the temporary folder is removed last.
    QTemporaryDir folder;
    QMainWindow window;
    links::LinksMenu menu{};
    fakes::FakeWebBrowserFactory browsers;
    fakes::FakeShell shell;
    fakes::FakeMessageBox messages;
    std::unique_ptr<links::Links> links;
};

} // namespace links_test
