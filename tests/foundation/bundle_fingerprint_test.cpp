/*
 * Checks that the digest of a bundle folder moves with every tested change below it, and that a
 * cache folder is emptied on the strength of that digest. The first test takes a digest, alters a
 * freshly filled folder and takes another. The second calls the emptying function several times in
 * a row, because each answer depends on what the call before it recorded.
 */
#include "foundation/bundle_fingerprint.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/temp_dir.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Change {
    const char* name;
    std::function<void(const TempDir&)> apply;
};

// Every kind of change to a bundle gives another digest, including a rewrite of the same size
// that puts the old modification time back (as `cp -p` or an unpacked package may).
TEST(BundleFingerprintTest, EveryChangeBelowTheFolderGivesAnotherDigest) {
    const Change changes[] = {
        {"same-size rewrite, old mtime restored",
         [](const TempDir& dir) {
             // Both versions of the script have the same length, and the times are read before the
             // write so that they can be put back after it. Size and modification time therefore
             // match the old file, and a digest built from those two alone would miss the change.
             const fs::path file = dir / "www/game.js";
             struct stat before {};
             ASSERT_EQ(::stat(file.c_str(), &before), 0);
             dir.write("www/game.js", "window.level = 2;\n");
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         }},
        {"file added in a subfolder", [](const TempDir& dir) { dir.write("www/img/b.png", "x"); }},
        {"file removed", [](const TempDir& dir) { fs::remove(dir / "www/img/a.png"); }},
        {"file renamed", [](const TempDir& dir) { fs::rename(dir / "www/img/a.png", dir / "www/img/c.png"); }},
        {"config rewritten", [](const TempDir& dir) { dir.write("config.xml", "<widget/>"); }},
    };
    for (const Change& change : changes) {
        // A new folder for each change keeps one change from hiding or causing the effect of the
        // next.
        TempDir dir;
        dir.write("config.xml", "<widget />");
        dir.write("www/game.js", "window.level = 1;\n");
        dir.write("www/img/a.png", "png");
        const std::string before = bundleFingerprint(dir.path());
        // Without this check a digest that differed on every call would pass the comparison below.
        EXPECT_EQ(bundleFingerprint(dir.path()), before) << "unchanged";
        change.apply(dir);
        EXPECT_NE(bundleFingerprint(dir.path()), before) << change.name;
    }
}

TEST(BundleFingerprintTest, TheCacheIsEmptiedOnlyWhenTheBundleChangedSinceItWasFilled) {
    TempDir bundle;
    TempDir data;
    bundle.write("www/index.html", "one");
    const fs::path cache = data / "Library/Caches/nsurlcache";

    // A first start: nothing to empty, but nothing recorded yet either.
    EXPECT_TRUE(emptyCacheIfBundleChanged(cache, bundle.path()));
    // This file stands in for a stored answer: it must survive the next call, which finds the
    // bundle as recorded, and go once the bundle has changed.
    data.write("Library/Caches/nsurlcache/WebKitCache/Version 16/Records/answer", "one");
    EXPECT_FALSE(emptyCacheIfBundleChanged(cache, bundle.path()));
    EXPECT_TRUE(fs::exists(cache / "WebKitCache/Version 16/Records/answer"));

    bundle.write("www/index.html", "two");
    EXPECT_TRUE(emptyCacheIfBundleChanged(cache, bundle.path()));
    EXPECT_FALSE(fs::exists(cache / "WebKitCache"));
    // The call that empties the cache also records the new state, so asking again without a change
    // answers false.
    EXPECT_FALSE(emptyCacheIfBundleChanged(cache, bundle.path()));
}

}  // namespace
}  // namespace marlet
