// The program's way to the directory: the korvant_directory module, loaded at the first
// search, making a client that searches the servers it is given.
#include "common/module_library.h"
#include "directory/directory_client.h"
#include "directory/directory_module.h"
#include "directory_server.h"
#include "wait.h"

#include <gtest/gtest.h>
#include <optional>

using testsupport::waitFor;

// The servers are given as one comma-joined string, as the build setting holds them, with the 503
// server first so the module's client is also shown to fall back.
TEST(DirectoryModule, LoadsAndItsClientSearchesTheServersOfTheBuildSetting) {
    testsupport::DirectoryServer failing;
    failing.handler = [](const testsupport::DirectoryServer::Request&) {
        testsupport::DirectoryServer::Reply r;
        r.status = 503;
        return r;
    };
    testsupport::DirectoryServer server;
    const directory::ClientMaker make = common::moduleMaker<directory::DirectoryModule>(
        KORVANT_MODULE_DIR, failing.base() + "," + server.base(), QString("KorvantLite/1.0.0"));
    QString error;
    // make reports a failure through error, which the assertion prints if no client was made.
    std::unique_ptr<directory::DirectoryClient> client = make(&error);
    ASSERT_NE(client, nullptr) << error.toStdString();
    std::optional<directory::SearchAnswer> answer;
    directory::SearchQuery q;
    q.name = "jazz";
    client->search(q, [&](const directory::SearchAnswer& a) { answer = a; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }, 20000));
    EXPECT_TRUE(answer->error.isEmpty()) << answer->error.toStdString();
    EXPECT_EQ(answer->stations.size(), 3);
    EXPECT_EQ(failing.requests.size(), 1);
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].headers.value("user-agent"), "KorvantLite/1.0.0");
}

TEST(DirectoryModule, AMissingModuleGivesTheReasonInsteadOfAClient) {
    // A folder that does not exist gives a null client and a reason in error, rather than a
    // client.
    const directory::ClientMaker make = common::moduleMaker<directory::DirectoryModule>(
        "/nonexistent", QString("http://127.0.0.1:9"), QString("KorvantLite/1.0.0"));
    QString error;
    EXPECT_EQ(make(&error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
