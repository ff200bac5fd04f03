// `marlet create`: the new folder runs at once and its starter reaches the native side; bad
// input is one line, and nothing is left half-written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "cli/marlet_command.h"
#include "e2e/marlet_process.h"
#include "support/temp_dir.h"
#include "tools/app_identifier.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

// The names come in the iterator's order, which is unspecified, so a caller that expects more than
// one entry sorts them first. Hidden entries are listed too, so a leftover whose name starts with
// a dot would show up in a comparison.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(CreateCommand, NewAppRunsHeadlessAndItsStarterUsesTheBridge) {
    TempDir temp;
    const fs::path app = temp / "lanes";
    // The name holds characters that XML and HTML treat as markup, so the Ready line further down
    // comes out right only if every step between escaped and decoded them.
    auto created =
        marlet({"create", app.string(), "--id", "org.example.lanes", "--name", "Lanes & <Co>"});
    ASSERT_EQ(created.exitCode, 0) << created.err;

    // The page API is the project's own: the bridge script, the service modules and their
    // TypeScript declarations, laid out as in js/. Every plugin is in the plugin table.
    const fs::path js = fs::path(MARLET_JS).parent_path();
    EXPECT_EQ(fileContents(app / "www/marlet.js"), fileContents(MARLET_JS));
    EXPECT_EQ(fileContents(app / "www/marlet.d.ts"), fileContents(js / "marlet.d.ts"));
    int modules = 0;
    for (const auto& entry : fs::directory_iterator(js / "services")) {
        const fs::path file = app / "www/services" / entry.path().filename();
        EXPECT_EQ(fileContents(file), fileContents(entry.path())) << file;
        ++modules;
    }
    // The loop above shows that each module was copied unchanged; the equal counts add that the
    // new folder holds nothing besides them.
    EXPECT_EQ(static_cast<int>(std::distance(fs::directory_iterator(app / "www/services"),
                                             fs::directory_iterator())),
              modules);
    auto config = marlet({"config", app.string()});
    ASSERT_EQ(config.exitCode, 0) << config.err;
    for (const char* plugin :
         {"MLTLogger", "MLTDevice", "MLTFile", "MLTSplashScreen", "MLTStatusBar", "MLTOrientation",
          "AudioRoute", "InAppRatingsReview", "MLTLocalStorage", "MLTIntentAndNavigationFilter",
          "MLTHandleOpenURL", "MLTGestureHandler"}) {
        // The quotes are part of the search, so only a whole name counts: a longer name that
        // merely begins with MLTFile does not match "MLTFile".
        EXPECT_NE(config.out.find(std::string("\"") + plugin + "\""), std::string::npos) << plugin;
    }
    EXPECT_NE(fileContents(app / "Info.plist").find("org.example.lanes"), std::string::npos);

    // The data folder is placed below temp so that the log read afterwards belongs to this run
    // alone.
    auto run = marlet({"run", app.string(), "--headless", "--port", "0", "--timeout", "60",
                       "--data-dir", (temp / "data").string(), "--until", "^Ready: "});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The name reached the page escaped and came back as written; the device answered.
    EXPECT_NE(run.out.find("Ready: Lanes & <Co> on iOS "), std::string::npos) << run.out;
    // A plugin problem may be logged while the page still becomes ready, so the exit status alone
    // does not prove a good run.
    const std::string log = fileContents(temp / "data/Library/Logs/marlet.log");
    EXPECT_EQ(log.find("ERROR: Plugin"), std::string::npos) << log;
    EXPECT_EQ(log.find("does not exist"), std::string::npos) << log;
}

TEST(CreateCommand, DefaultsComeFromTheFolderNameAndAnEmptyFolderIsTaken) {
    TempDir temp;
    fs::create_directory(temp / "My Game");
    // The trailing slash matters: std::filesystem gives such a path an empty filename(), yet the
    // name must still be "My Game". The identifier takes it in lower case without the space,
    // giving org.example.mygame.
    auto created = marlet({"create", (temp / "My Game/").string()});
    ASSERT_EQ(created.exitCode, 0) << created.err;
    const std::string plist = fileContents(temp / "My Game/Info.plist");
    EXPECT_NE(plist.find("<string>org.example.mygame</string>"), std::string::npos);
    EXPECT_NE(plist.find("<string>My Game</string>"), std::string::npos);
    // The app went into the folder that was already there, and no working folder was left beside
    // it.
    EXPECT_EQ(entries(temp.path()), std::vector<std::string>{"My Game"});
}

TEST(CreateCommand, BadInputIsOneLineAndLeavesNothingBehind) {
    TempDir temp;
    temp.write("full/keep.txt", "mine");
    temp.write("plain-file", "");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    };
    // Status 2 marks a command line that is wrong in itself, status 1 one that is well formed but
    // meets an unsuitable place on disk.
    const std::vector<Case> cases = {
        {{"create"}, 2, "DIR is missing"},
        {{"create", (temp / "a").string(), "--id", "game"}, 2, "not a reverse-DNS identifier"},
        {{"create", (temp / "a").string(), "--id", "org.9lives"}, 2, "not a reverse-DNS"},
        {{"create", (temp / "a").string(), "--id"}, 2, "--id needs a value"},
        {{"create", (temp / "a").string(), "--name", "two\nlines"}, 2, "control character"},
        {{"create", (temp / "a").string(), "--colour", "red"}, 2, "unknown option '--colour'"},
        {{"create", (temp / "a").string(), (temp / "b").string()}, 2, "unexpected argument"},
        {{"create", (temp / "full").string()}, 1, "is not empty"},
        {{"create", (temp / "plain-file").string()}, 1, "is not a folder"},
        {{"create", (temp / "missing/a").string()}, 1, "is not a folder; create it first"},
    };
    for (const Case& test : cases) {
        auto result = marlet(test.args);
        EXPECT_EQ(result.exitCode, test.exitCode) << test.args.back();
        EXPECT_NE(result.err.find(test.says), std::string::npos) << result.err;
        // The first line break must also be the last character, which means exactly one line.
        // Empty output would pass here, since npos equals size() - 1 when the size is 0, but the
        // search above fails in that case.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    EXPECT_EQ(fileContents(temp / "full/keep.txt"), "mine");
    auto left = entries(temp.path());
    std::sort(left.begin(), left.end());
    // Only the two entries made by the test may remain: a, b and missing must not have been
    // created by a refused command.
    EXPECT_EQ(left, (std::vector<std::string>{"full", "plain-file"}));
}

TEST(CreateCommand, FailingHalfWayLeavesNoFolder) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    TempDir temp;
    fs::create_directory(temp / "locked");
    // Without the write permission the folder can still be listed and entered, so the command gets
    // as far as making the app and fails there.
    fs::permissions(temp / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    auto result = marlet({"create", (temp / "locked/game").string()});
    // The permissions are restored before the checks, so that whatever a failing run left inside
    // can be deleted again.
    fs::permissions(temp / "locked", fs::perms::owner_all);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(fs::is_empty(temp / "locked"));
}

TEST(AppIdentifier, ReverseDnsAndDebianNames) {
    for (const char* good : {"org.example.game", "com.Example-Studio.Lanes2", "a.b"}) {
        EXPECT_TRUE(isReverseDnsIdentifier(good)) << good;
    }
    // Each entry breaks a rule for the labels between dots: there are at least two, none is empty,
    // none starts with a digit or ends with a hyphen, and only ASCII letters, digits and hyphens
    // occur.
    for (const char* bad : {"", "game", "org..game", ".org.game", "org.game.", "org.9game",
                            "org.game-", "org.my_game", "org.gäme", "org.game/../x"}) {
        EXPECT_FALSE(isReverseDnsIdentifier(bad)) << bad;
    }
    EXPECT_EQ(debianPackageName("com.Example-Studio.Lanes2"), "com.example-studio.lanes2");
    // Lower case without the space and the exclamation mark gives 3dracer; as a label may not
    // start with a digit, app is put in front.
    EXPECT_EQ(identifierForFolderName("3D Racer!"), "org.example.app3dracer");
    // The refused names are too short, start with a hyphen, or hold a capital; the accepted one
    // shows that a leading digit and a plus sign are fine.
    EXPECT_FALSE(isDebianPackageName("a"));
    EXPECT_FALSE(isDebianPackageName("-ab"));
    EXPECT_FALSE(isDebianPackageName("Ab"));
    EXPECT_TRUE(isDebianPackageName("0ad+data"));
}

}  // namespace
}  // namespace marlet::testing
