/*
 * Checks how configFilePath turns an optional configuration name into a path, and which message
 * its ConfigurationError carries when the file is absent. The fixture gives a test its own folder
 * as the bundle, touch puts a file into it, and errorFor turns a thrown error into text that can
 * be compared.
 */
#include "shell/config_file_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/configuration_error.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;

class ConfigFilePathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name is part of the folder name, so two tests of this fixture do not share
        // files.
        bundle_ = fs::temp_directory_path() /
                  ("marlet-config-path-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(bundle_);
    }
    void TearDown() override { fs::remove_all(bundle_); }

    fs::path touch(const std::string& name) {
        const fs::path path = bundle_ / name;
        // The stream is a temporary, so the file is flushed and closed before the path is
        // returned.
        std::ofstream(path) << "<widget/>";
        return path;
    }

    std::string errorFor(const std::optional<std::string>& configFile) {
        try {
            configFilePath(bundle_, configFile);
        } catch (const ConfigurationError& error) {
            return error.what();
        }
        // Reached only when configFilePath returned, so a missing exception shows up as a text
        // mismatch.
        return "no error";
    }

    fs::path bundle_;
};

TEST_F(ConfigFilePathTest, DefaultNameIsLookedUpInTheBundle) {
    const fs::path file = touch("config.xml");
    EXPECT_EQ(configFilePath(bundle_, std::nullopt), file);
    EXPECT_EQ(configFilePath(bundle_, "config.xml"), file);
}

TEST_F(ConfigFilePathTest, AbsolutePathIsUsedAsItStands) {
    const fs::path file = touch("other.xml");
    // The bundle given here is not the folder that holds the file, so only the absolute path can
    // lead to it.
    EXPECT_EQ(configFilePath("/nonexistent-bundle", file.string()), file);
}

TEST_F(ConfigFilePathTest, MissingFilesAreFatalWithTheirMessages) {
    EXPECT_EQ(errorFor(std::nullopt), "ERROR: config.xml not found in the main bundle!");
    EXPECT_EQ(errorFor("game.xml"), "ERROR: game.xml not found in the main bundle!");
    // An absolute path gets a different message from a bare name, with the full path in it.
    const std::string absent = (bundle_ / "absent.xml").string();
    EXPECT_EQ(errorFor(absent),
              "ERROR: " + absent +
                  " does not exist. Please run marlet-ios/bin/marlet_plist_to_config_xml "
                  "path/to/project.");
}

}  // namespace
}  // namespace marlet
