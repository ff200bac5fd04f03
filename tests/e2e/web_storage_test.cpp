// A game's saved progress across closing and reopening, on WebKitGTK's real stores: the page
// saves a level in local storage and a score in IndexedDB, the window is closed, and the next
// run on the same data container reads them back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "foundation/file_facts.h"
#include "marlet_run_fixture.h"
#include "support/held_port.h"
#include "x_display.h"
#include "xvfb_server.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

class WebStorageRunTest : public MarletRunTest {
  protected:
    // Run 1 saves and its window is closed; between the runs the test looks at (and may take
    // away) what is on disk; run 2 reads the saves back.
    void playCloseAndReopen(const std::string& choice,
                            const std::function<void(const fs::path& data)>& betweenRuns) {
        appDir_ = app("storage");
        replaceIn(appDir_ / "config.xml", "CHOICE", choice);
        replaceIn(appDir_ / "config.xml", "\"index.html\"", "\"index.html#save\"");
        const auto xvfb = XvfbServer::start(800, 1400);
        XDisplay display(xvfb->display());
        const ProcessResult first =
            run(appDir_, {"--port", port_}, xvfb->display(), [&](std::string_view line) {
                if (line == "E2E stored") {
                    auto window = display.findWindow("Marlet E2E");
                    ASSERT_TRUE(window.has_value());
                    display.close(*window);
                }
            });
        EXPECT_EQ(first.exitCode, 0);
        EXPECT_TRUE(first.printed("E2E found none none"));
        ASSERT_TRUE(first.printed("E2E stored"));

        betweenRuns(dataDir());
        replaceIn(appDir_ / "config.xml", "\"index.html#save\"", "\"index.html\"");
        second_ = run(appDir_, {"--port", port_, "--until", "^E2E found"});
        EXPECT_EQ(second_.exitCode, 0);
        EXPECT_TRUE(second_.printed("E2E found 7 1200"));
    }

    const std::string port_ = freePort();
    // How WebKitGTK names the origin's stores.
    const std::string origin_ = "http_localhost_" + port_;
    fs::path appDir_;
    ProcessResult second_;
};

TEST_F(WebStorageRunTest, LocalChoiceRestoresTheBackupWhenTheWebViewsStoresAreGone) {
    playCloseAndReopen("local", [this](const fs::path& data) {
        // Closing backed the stores up, out of the device's backups.
        EXPECT_TRUE(fs::is_regular_file(data / "Documents/Backups/localstorage.appdata.db"));
        EXPECT_TRUE(fs::is_directory(data / "Documents/Backups/websqldbs.appdata.db"));
        EXPECT_TRUE(isExcludedFromBackup(data / "Documents/Backups"));
        // The web view kept its own in Library/Caches, which the system may empty: it does.
        const fs::path caches = data / "Library/Caches";
        ASSERT_TRUE(fs::exists(caches / "localstorage" / (origin_ + ".localstorage")));
        ASSERT_TRUE(fs::is_directory(caches / "databases/indexeddb/v1" / origin_));
        fs::remove_all(caches / "localstorage");
        fs::remove_all(caches / "databases");
    });
    EXPECT_TRUE(second_.printed("Restored: localStorage database"));
    EXPECT_TRUE(second_.printed("Restored: websql databases"));
}

TEST_F(WebStorageRunTest, CloudChoiceKeepsTheStoresWhereTheyAreBackedUp) {
    playCloseAndReopen("cloud", [this](const fs::path& data) {
        const fs::path kept = data / "Library/WebKit/LocalStorage";
        EXPECT_TRUE(fs::exists(kept / "localstorage" / (origin_ + ".localstorage")));
        EXPECT_TRUE(fs::is_directory(kept / "databases/indexeddb/v1" / origin_));
        EXPECT_FALSE(fs::exists(data / "Documents/Backups"));
    });
    EXPECT_EQ(second_.out.find("Restored:"), std::string::npos);
}

// Cookies outlive the run on either engine, and belong to the host whatever the port: a game
// that keeps its progress in one finds it at the next start, on another port too.
class CookieRunTest : public EngineRunTest {};

TEST_P(CookieRunTest, ACookieOutlivesTheRunAndAChangeOfPort) {
    const fs::path appDir = app("cookies");
    for (const std::string runs : {"0", "1"}) {
        const ProcessResult result =
            run(appDir, {"--port", freePort(), "--until", "^E2E runs before"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.printed("E2E runs before " + runs)) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CookieRunTest, ::testing::Values(kModern, kFallback),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace marlet::testing
