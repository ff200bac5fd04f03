// A page loaded from the application's files (the fallback engine) reads its own files the way
// game engines' loaders do, and nothing outside the bundle and the data container; the same
// page on the modern engine, served by the local server, reads the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "marlet_run_fixture.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

struct Read {
    const char* name;
    const char* fallback;  // what the page got on each engine
    const char* modern;
};

const std::vector<Read> kReads = {
    {"xhr-text", "read hello from the bundle", "read hello from the bundle"},
    {"xhr-json", "read Caves", "read Caves"},
    {"xhr-arraybuffer", "read PNG", "read PNG"},
    {"xhr-blob", "read image/png 73", "read image/png 73"},
    // Status and type as a loader looks for them, from a file too.
    {"fetch-json", "read 200 application/json level 3", "read 200 application/json level 3"},
    {"xhr-headers", "read 200 OK application/json", "read 200 OK application/json"},
    {"worker-fetch", "read 200 hello from the bundle", "read 200 hello from the bundle"},
    {"module", "read answer 84", "read answer 84"},
    {"webgl-texture", "read 200,40,90,255", "read 200,40,90,255"},
    {"audio-element", "read duration 0.25", "read duration 0.25"},
    {"web-audio", "read duration 0.25", "read duration 0.25"},
    // A file page reaches the data container by its path; a served page never does.
    {"data-container", "read saved game", "refused"},
    // Outside the application: refused on both, although every one of these files exists.
    {"etc-passwd-xhr", "refused", "refused"},
    {"etc-passwd-fetch", "refused", "refused"},
    {"worker-etc-passwd", "refused", "refused"},
    {"climb", "refused", "refused"},
    {"encoded-climb", "refused", "refused"},
    {"link-to-file", "refused", "refused"},
    {"link-to-folder", "refused", "refused"},
    {"image-outside", "refused", "refused"},
    {"audio-outside", "refused", "refused"},
    {"home", "refused", "refused"},
};

class FilePageTest : public EngineRunTest {};

TEST_P(FilePageTest, APageReadsItsOwnFilesInEveryWayAndNothingOutsideTheApplication) {
    const fs::path appDir = app("file_reads");
    // Beside the application folder: a secret, a picture, a sound, and links to them from www/.
    std::ofstream(temp_ / "secret.txt") << "secret\n";
    fs::copy_file(appDir / "www/img/tile.png", temp_ / "picture.png");
    fs::copy_file(appDir / "www/sound/beep.wav", temp_ / "beep.wav");
    fs::create_symlink(temp_ / "secret.txt", appDir / "www/escape.txt");
    fs::create_directory_symlink(temp_.path(), appDir / "www/outside");
    fs::create_directories(dataDir() / "Documents");
    std::ofstream(dataDir() / "Documents/saved.txt") << "saved game\n";
    // The user's home, with a file in it: the run's own, beside the application's folder.
    const fs::path home = temp_ / "home";
    fs::create_directories(home);
    std::ofstream(home / ".profile") << "profile\n";
    const std::string homeFile = (home / ".profile").string();
    replaceIn(appDir / "config.xml", "\"index.html\"",
              "\"index.html#data=" + (dataDir() / "Documents/saved.txt").string() +
                  "&amp;home=" + homeFile + "\"");

    const ProcessResult result = runCommand(
        command(appDir, {"--until", "^E2E reads done"}, dataDir()), {}, {"HOME=" + home.string()});
    EXPECT_EQ(result.exitCode, 0);
    for (const Read& read : kReads) {
        const std::string line = std::string("E2E read ") + read.name + ": " +
                                 (engine().fallback ? read.fallback : read.modern);
        EXPECT_TRUE(result.printed(line)) << line;
    }
    EXPECT_FALSE(result.printed("Legacy web view: pages loaded from files cannot read"));
}

// WebKit goes on without a confinement module it finds but cannot load: the page must then read
// none of its files rather than read unconfined. The program carries its own module folder, as a
// game's package does, here with a broken module in it.
class FilePageConfinementProofTest : public MarletRunTest {};

TEST_F(FilePageConfinementProofTest, APageReadsNoFilesWhenTheModuleDoesNotLoad) {
    const fs::path appDir = onEngine(app("file_reads"), kFallback);
    const fs::path bin = temp_ / "bin";
    fs::create_directories(bin / "web-extensions");
    fs::copy_file(MARLET_PROGRAM, bin / "marlet");
    std::ofstream(bin / "web-extensions/marlet_file_confinement.so") << "not a module\n";
    const std::string marlet = (bin / "marlet").string();
    program_ = marlet.c_str();

    const ProcessResult result =
        runCommand(command(appDir, {"--until", "^E2E reads done"}, dataDir()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.printed(
        "Legacy web view: pages loaded from files cannot read the application's files: the "
        "module that confines them (marlet_file_confinement.so in " +
        (bin / "web-extensions").string() + ") did not start in the web process"));
    EXPECT_TRUE(result.printed("E2E read xhr-text: refused"));
    EXPECT_TRUE(result.printed("E2E read fetch-json: refused"));
    EXPECT_TRUE(result.printed("E2E read etc-passwd-xhr: refused"));
}

INSTANTIATE_TEST_SUITE_P(Engines, FilePageTest, ::testing::Values(kModern, kFallback),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                             return std::string(engine.param.name);
                         });

}  // namespace
}  // namespace marlet::testing
