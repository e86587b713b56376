// The favourites editor's Import… and Export…: playlists written and read back, the
// formats that carry names, bad files and addresses that leave the fields as they were,
// and an import from a loopback web server through the korvant_playlists module.
#include "directory_server.h"
#include "environment.h"
#include "fake_playlist_chooser.h"
#include "fakes.h"
#include "refusing_port.h"
#include "wait.h"

#include "common/module_library.h"
#include "favourites/favourites_editor.h"
#include "favourites/playlist_chooser.h"
#include "favourites/playlist_transfer.h"
#include "playlists/playlist.h"
#include "playlists/playlists_module.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using favourites::Slots;
using testsupport::waitFor;

// Each test gets a fresh temporary folder, editor, message fake and chooser fake. The transfer is
// declared last, so it is built after the editor, chooser and messages it is given, because
// members are constructed in declaration order.
class PlaylistTransferTest : public ::testing::Test {
protected:
    // Asserting here stops the test before any file is written if the temporary folder could not
    // be made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the bytes under the given name inside the temporary folder and returns the full path.
    // A failed open is only recorded as a failure; the path is still returned.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    // Ten slots that a playlist carries unchanged: commas, quotes, '&' and other scripts.
    // (A double quote in a name is a ' from the moment it enters a field.)
    static Slots tenStations() {
        // A default-built Slots, with every slot then set in the loop below.
        Slots s;
        for (int i = 0; i < favourites::kSlots; ++i)
            s[i] = {QString::fromUtf8("Station %1, 'Caf\u00e9' & \u65e5\u672c").arg(i),
                    QStringLiteral("http://127.0.0.1:8000/live%1?a=1&b=2").arg(i)};
        // Slot 3 keeps its address but has no name, so a nameless entry must survive the round
        // trip.
        s[3].name.clear();
        // Slot 9 uses https, so more than one scheme is carried.
        s[9].url = QStringLiteral("https://127.0.0.1/ten.mp3");
        return s;
    }
    // Passes every slot through fillSlot, so fill({}) writes an empty name and address into all of
    // them.
    void fill(const Slots& s) {
        for (int i = 0; i < favourites::kSlots; ++i)
            editor.fillSlot(i, s[i].name, s[i].url);
    }
    // Returns an empty string when nothing was shown, so the contains() checks fail instead of
    // reading back() of an empty list.
    QString lastMessage() const {
        return messages.shown.empty() ? QString() : messages.shown.back().prompt;
    }
    // Sets the path that the fake chooser hands back, then triggers the menu action that asks it.
    void importFile(const QString& path) {
        chooser.importFile = path;
        editor.mnuImportFile->trigger();
    }
    // Imports from a web address; whether the fetch has ended.
    bool importAddress(const QString& address) {
        // Cleared first so lastMessage() can only come from this import.
        messages.shown.clear();
        chooser.importAddress = address;
        editor.mnuImportAddress->trigger();
        // Polls for up to 30 s until the transfer stops fetching. Callers assert on the result, so
        // a hung fetch fails the test instead of reading stale fields.
        return waitFor([&] { return !transfer.isFetching(); }, 30000);
    }

    QTemporaryDir dir;
    favourites::FavouritesEditor editor;
    fakes::FakeMessageBox messages;
    testsupport::FakePlaylistChooser chooser;
    // The user agent given here is what the proxy test later expects in each CONNECT request's
    // user-agent header.
    favourites::PlaylistTransfer transfer{
        editor, chooser, messages,
        common::moduleMaker<playlists::PlaylistsModule>(KORVANT_MODULE_DIR,
                                                        QStringLiteral("KorvantLite/1.0.0"))};
};

TEST_F(PlaylistTransferTest, ExportThenImportGivesBackTheSameTenSlotsInBothFormats) {
    // The same round trip runs once as M3U and once as PLS.
    for (const auto& [name, format] :
         {std::pair{"favs.m3u", playlists::Format::M3u}, {"favs.pls", playlists::Format::Pls}}) {
        fill(tenStations());
        // Tells the fake chooser where to export and in which format.
        chooser.exportTarget = {{dir.filePath(name), format}};
        editor.cmdExport->click();
        // Any message here means the export failed, and the import below would then test nothing.
        ASSERT_TRUE(messages.shown.empty()) << lastMessage().toStdString();
        // Clearing the fields first means equality can only hold if the values came from the file.
        fill({});
        importFile(dir.filePath(name));
        EXPECT_EQ(editor.stations(), tenStations()) << name;
        EXPECT_TRUE(lastMessage().contains("Nothing is saved until you press Save List"));
        // Cleared so the second format's checks see only its own messages.
        messages.shown.clear();
    }

    // Only favourites with an address are written; their slots close up on the way back.
    Slots some{};
    some[2] = {"Has an address", "http://127.0.0.1/a"};
    // An address of blanks counts as no address, so this slot is not written.
    some[5] = {"No address", "  "};
    // A slot with an address but no name is still written.
    some[7] = {"", "http://127.0.0.1/b"};
    fill(some);
    chooser.exportTarget = {{dir.filePath("some.m3u"), playlists::Format::M3u}};
    editor.cmdExport->click();
    // The fields are full before the import, so it must also empty the slots after the imported
    // ones.
    fill(tenStations());
    importFile(dir.filePath("some.m3u"));
    // The two written entries close up into slots 0 and 1 in their old order. With 1-based
    // numbering, favourites 3 to 10 (indexes 2 to 9) are left empty.
    Slots expected{};
    expected[0] = some[2];
    expected[1] = some[7];
    EXPECT_EQ(editor.stations(), expected);
    EXPECT_TRUE(lastMessage().contains("Favorites 3 to 10 are now empty"))
        << lastMessage().toStdString();
}

TEST_F(PlaylistTransferTest, XspfAndM3u8ImportsBringTheirNamesAndTakeOnlyTheFirstTen) {
    // The first track's title holds an XML entity, which must arrive decoded. The second track has
    // no title, so its name field stays empty.
    importFile(write("list.xspf",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist version=\"1\" "
                     "xmlns=\"http://xspf.org/ns/0/\"><title>Mine</title><trackList>\n"
                     "<track><location>http://127.0.0.1/one</location><title>One &amp; "
                     "Only</title></track>\n<track><location>http://127.0.0.1/two</location>"
                     "</track>\n</trackList></playlist>\n"));
    EXPECT_EQ(editor.txtStaname[0]->text(), "One & Only");
    EXPECT_EQ(editor.txtStaurl[1]->text(), "http://127.0.0.1/two");
    EXPECT_EQ(editor.txtStaname[1]->text(), "");

    // An M3U8 without its #EXTM3U line is known by its name, so that its entries may be
    // relative to it; names are UTF-8 and cleaned.
    QByteArray m3u8;
    // Twelve entries, two more than there are slots. Entry 0 is a relative name that must resolve
    // against the file's own folder, and each name ends in extra bytes that the expected name no
    // longer has.
    for (int i = 0; i < 12; ++i)
        m3u8 +=
            "#EXTINF:-1,\xe6\x97\xa5\xe6\x9c\xac " + QByteArray::number(i) + "\xe2\x80\xae\x07\n" +
            (i == 0 ? QByteArray("s0.mp3") : "http://127.0.0.1/s" + QByteArray::number(i)) + "\n";
    importFile(write("list.m3u8", m3u8));
    EXPECT_EQ(editor.txtStaurl[0]->text(), QUrl::fromLocalFile(dir.filePath("s0.mp3")).toString());
    // Slot 9 holds entry 9; entries 10 and 11 are dropped, and the message says so.
    EXPECT_EQ(editor.txtStaname[9]->text(), QString::fromUtf8("\u65e5\u672c 9"));
    EXPECT_EQ(editor.txtStaurl[9]->text(), "http://127.0.0.1/s9");
    EXPECT_TRUE(lastMessage().contains("more than ten")) << lastMessage().toStdString();
}

TEST_F(PlaylistTransferTest, BadFilesAreExplainedAndLeaveTheFieldsAsTheyWere) {
    // The length is given because the bytes contain zeros that would end a C string early. 5000
    // further bytes follow.
    QByteArray binary("ID3\x03\0\0\0\0\x0f\x76", 10);
    binary += QByteArray(5000, '\x01');
    // Each path is paired with words its single message must contain; the folder itself and a
    // missing file are among them.
    const std::vector<std::pair<QString, QString>> cases = {
        {write("huge.m3u", "#EXTM3U\n" + QByteArray(300 * 1024, 'x')), "larger than a playlist"},
        {write("song.m3u", binary), "binary data"},
        {write("notes.pls", "Remember to buy milk.\nhttp is a protocol\n"), "lists no stations"},
        {write("empty.m3u", "  \n"), "it is empty"},
        {write("names.m3u", "#EXTM3U\n#EXTINF:-1,Only a name\n"), "no stream address"},
        {write("names.pls", "[playlist]\nTitle1=x\nFile2=javascript:alert(1)\n"),
         "no stream address"},
        {dir.path(), "folder"},
        {dir.filePath("missing.m3u"), "There is no playlist file"},
    };
    // Filled once: every failed import must leave these exact values and show one message.
    fill(tenStations());
    for (const auto& [path, reason] : cases) {
        messages.shown.clear();
        importFile(path);
        EXPECT_EQ(editor.stations(), tenStations()) << path.toStdString();
        ASSERT_EQ(messages.shown.size(), 1u) << path.toStdString();
        EXPECT_TRUE(lastMessage().contains(reason)) << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().contains("The favorites are as they were"));
    }

    // Nothing to export asks for no file; a file that cannot be written says why.
    fill({});
    // The count is reset so the check below shows that an empty list never asks for a file.
    chooser.asked = 0;
    editor.cmdExport->click();
    EXPECT_EQ(chooser.asked, 0);
    EXPECT_TRUE(lastMessage().contains("nothing to export"));
    fill(tenStations());
    // The export target is the folder itself, so the write fails, and the check after it shows the
    // folder was not replaced.
    chooser.exportTarget = {{dir.path(), playlists::Format::Pls}};
    editor.cmdExport->click();
    EXPECT_TRUE(lastMessage().contains("could not be written")) << lastMessage().toStdString();
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST_F(PlaylistTransferTest, AnAddressIsFetchedThroughTheModuleAndItsFailuresSaid) {
    testsupport::DirectoryServer server;
    // /list.pls answers one station, /huge.m3u sends 400 KiB, and every other path gets 404.
    server.handler = [](const testsupport::DirectoryServer::Request& r) {
        testsupport::DirectoryServer::Reply reply;
        if (r.path == "/list.pls")
            reply.body = "[playlist]\nFile1=http://127.0.0.1/a\nTitle1=From the web\n";
        else if (r.path == "/huge.m3u")
            reply.endlessBytes = 400 * 1024;
        else
            reply.status = 404;
        return reply;
    };

    fill(tenStations());
    // Each failed fetch must end, keep the fields and say why.
    for (const QString path : {"/missing.m3u", "/huge.m3u"}) {
        ASSERT_TRUE(importAddress(server.base() + path));
        EXPECT_EQ(editor.stations(), tenStations());
        EXPECT_TRUE(lastMessage().contains(path == "/huge.m3u" ? "larger than a playlist"
                                                               : "HTTP error 404"))
            << lastMessage().toStdString();
    }
    // The count is taken now so the check after the loop shows that ftp and scheme-less addresses
    // are refused without any request reaching the server.
    const qsizetype asked = server.requests.size();
    for (const QString address : {"ftp://127.0.0.1/list.pls", "radio.example/list.pls"}) {
        ASSERT_TRUE(importAddress(address));
        EXPECT_TRUE(lastMessage().contains("not a web address")) << lastMessage().toStdString();
    }
    EXPECT_EQ(server.requests.size(), asked);
    EXPECT_EQ(editor.stations(), tenStations());

    // A successful import replaces all ten slots with the one fetched station.
    ASSERT_TRUE(importAddress(server.base() + "/list.pls"));
    Slots expected{};
    expected[0] = {"From the web", "http://127.0.0.1/a"};
    EXPECT_EQ(editor.stations(), expected) << lastMessage().toStdString();
    // The import button is enabled once the fetch has ended.
    EXPECT_TRUE(editor.cmdImport->isEnabled());
}

TEST_F(PlaylistTransferTest, AFetchModuleThatCannotBeLoadedIsSaidInWordsWithItsDetailApart) {
    favourites::FavouritesEditor other;
    // The module folder is the empty temporary folder, so the fetching module cannot be loaded.
    favourites::PlaylistTransfer broken{other, chooser, messages,
                                        common::moduleMaker<playlists::PlaylistsModule>(
                                            dir.path(), QStringLiteral("KorvantLite/1.0.0"))};
    chooser.importAddress = QStringLiteral("http://127.0.0.1:9/list.pls");
    other.mnuImportAddress->trigger();
    // No wait is needed: the failure is shown by the time trigger() returns.
    ASSERT_EQ(messages.shown.size(), 1u);
    const auto& said = messages.shown.back();
    EXPECT_TRUE(said.prompt.startsWith("Playlists cannot be read from web addresses: the part "
                                       "of the program that fetches them is missing"))
        << said.prompt.toStdString();
    // The prompt must not contain the path or loader words; those belong in details, which names
    // the module.
    for (const QString& detail : {dir.path(), QStringLiteral(".so"), QStringLiteral("library")})
        EXPECT_FALSE(said.prompt.contains(detail)) << said.prompt.toStdString();
    EXPECT_TRUE(said.details.contains("korvant_playlists")) << said.details.toStdString();
}

// Behind a proxy: the fetch goes where http_proxy and https_proxy say, as the stream does,
// except to the hosts no_proxy names. The proxy here answers for itself; the port on
// loopback that the address names refuses every connection.
TEST_F(PlaylistTransferTest, AnAddressIsFetchedThroughTheProxyTheEnvironmentNames) {
    // Nothing listens on this loopback port, so a successful import can only have come through the
    // proxy.
    const testsupport::RefusingPort closed;
    const QString address = closed.url("/list.pls");
    testsupport::DirectoryServer proxy;
    // Answers only a GET whose target is the full address, as a proxy receives it; everything
    // else, including a CONNECT, gets 403.
    proxy.handler = [&](const testsupport::DirectoryServer::Request& r) {
        testsupport::DirectoryServer::Reply reply;
        if (r.method == "GET" && r.target == address.toLatin1())
            reply.body = "[playlist]\nFile1=http://127.0.0.1/a\nTitle1=Through the proxy\n";
        else
            reply.status = 403; // a tunnel refused
        return reply;
    };
    // These variables are set for the rest of the test.
    const testsupport::ScopedEnv http("http_proxy", proxy.base());
    const testsupport::ScopedEnv https("https_proxy", proxy.base());

    ASSERT_TRUE(importAddress(address));
    Slots expected{};
    expected[0] = {"Through the proxy", "http://127.0.0.1/a"};
    EXPECT_EQ(editor.stations(), expected) << lastMessage().toStdString();
    // Exactly one request reached the proxy.
    ASSERT_EQ(proxy.requests.size(), 1);

    // A secure address: the proxy is asked for a tunnel (and refuses it here).
    ASSERT_TRUE(importAddress(QStringLiteral("https://127.0.0.1:%1/list.pls").arg(closed.port())));
    // From the second request on, every one must be a CONNECT for host:port carrying the user
    // agent the transfer was made with.
    ASSERT_GT(proxy.requests.size(), 1);
    for (qsizetype i = 1; i < proxy.requests.size(); ++i) {
        EXPECT_EQ(proxy.requests[i].method, "CONNECT");
        EXPECT_EQ(proxy.requests[i].target,
                  QByteArray("127.0.0.1:") + QByteArray::number(closed.port()));
        EXPECT_EQ(proxy.requests[i].headers.value("user-agent"), "KorvantLite/1.0.0");
    }
    // The refused tunnel leaves the fields as the previous import set them.
    EXPECT_EQ(editor.stations(), expected);

    const qsizetype asked = proxy.requests.size();
    const testsupport::ScopedEnv direct("no_proxy", QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(importAddress(address));
    EXPECT_EQ(proxy.requests.size(), asked);
    EXPECT_TRUE(lastMessage().contains("Could not connect")) << lastMessage().toStdString();
    EXPECT_EQ(editor.stations(), expected);
}

// The file dialog shows, under its first filter, a playlist of every kind the import reads
// (the reader's endings and M3U8) and offers no ending that it does not read.
TEST(ImportFileDialog, OffersEveryKindOfPlaylistTheImportReads) {
    // Takes the first ";;"-separated filter and the text between its parentheses, then splits it
    // on spaces; e.g. "Playlists (*.m3u *.pls);;All files (*)" gives "*.m3u" and "*.pls".
    const QString filter = favourites::importFileFilter();
    const QStringList patterns = filter.section(QStringLiteral(";;"), 0, 0)
                                     .section('(', 1)
                                     .section(')', 0, 0)
                                     .split(' ', Qt::SkipEmptyParts);
    // A name is offered when any pattern, turned into a regular expression, matches it.
    const auto offered = [&](const QString& name) {
        return std::any_of(patterns.begin(), patterns.end(), [&](const QString& pattern) {
            return QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                .match(name)
                .hasMatch();
        });
    };
    for (const QString name : {"a.m3u", "a.m3u8", "a.pls", "a.xspf", "a.asx", "a.wax", "a.wvx"})
        EXPECT_TRUE(offered(name)) << name.toStdString() << " in " << filter.toStdString();
    ASSERT_FALSE(patterns.isEmpty()) << filter.toStdString();
    // The reverse check drops each pattern's first character and prefixes "/x/list", so "*.pls"
    // becomes "/x/list.pls". That path must be known to kindFromName or end in .m3u8.
    for (const QString& pattern : patterns) {
        const QString name = "/x/list" + pattern.mid(1);
        EXPECT_TRUE(name.endsWith(".m3u8") ||
                    playlists::kindFromName(QUrl::fromLocalFile(name)) != playlists::Kind::None)
            << pattern.toStdString();
    }
    // The dialog's last filter must still let any file be chosen.
    EXPECT_TRUE(filter.endsWith(";;All files (*)")) << filter.toStdString();
}

} // namespace
