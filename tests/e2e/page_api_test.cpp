// The page API's service modules (js/services/) in the real web view: loaded as plain scripts
// and as ES modules, each talking to its plugin.
#include <gtest/gtest.h>

#include <filesystem>

#include "marlet_run_fixture.h"

namespace marlet::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(MarletRunTest, EveryServiceModuleWorksInThePage) {
    const fs::path appDir = app("page_api");
    fs::copy(fs::path(MARLET_JS).parent_path() / "services", appDir / "www" / "services",
             fs::copy_options::recursive);
    const ProcessResult result = run(appDir, {"--until", "^E2E page api"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(
        result.printed("E2E page api iOS wrote 2+6 read hi there missing FileError true outputs "
                       "true backup null status bar true,false late false"));
    EXPECT_EQ(readFile(dataDir() / "Documents" / "save #1.json"), "hi there");
}

}  // namespace
}  // namespace marlet::testing
