/*
 * Checks which request targets RootPolicy opens below its served roots, and whether others end as
 * not found, forbidden or a bad request. The tests build a real temporary ServedTree, pass
 * absolute paths in it to open, and read the outcome, decoded path, root index or descriptor that
 * comes back. Comparing inode numbers shows which file was really opened when the request went
 * through a link or an escaped name.
 */
#include "server/root_policy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "served_tree.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using Outcome = RootPolicy::Outcome;

class RootPolicyTest : public ::testing::Test {
  protected:
    // The tree must be declared before the policy, whose initialiser asks it for paths; members
    // are built in order of declaration. GoogleTest makes a new fixture for each test, so links
    // added or permissions changed in one do not reach the next.
    testing::ServedTree tree;
    RootPolicy policy{{tree.app(), tree.data()}};

    // Keeps the outcome and drops the rest of the resolution. Tests that look at the descriptor
    // hold the whole result in a variable instead.
    Outcome outcomeOf(const std::string& target) const { return policy.open(target).outcome; }
};

TEST_F(RootPolicyTest, ServesFilesAndFoldersInsideEitherRoot) {
    for (const char* inside : {"app/www/index.html", "app/www", "app", "app/www/sub/",
                               "data/Documents/save.json", "app//www///index.html"}) {
        EXPECT_EQ(outcomeOf(tree.path(inside)), Outcome::Served) << inside;
    }
}

// The inode behind a served descriptor, to check which file was opened.
ino_t inodeOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

ino_t inodeOf(const std::string& path) {
    struct stat info {};
    // stat follows links, so the path of a link gives the inode of its target.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(RootPolicyTest, DecodesTheTargetAndFollowsLinksThatStayInside) {
    auto spaced = policy.open(tree.path("app/www/my%20page.html"));
    EXPECT_EQ(spaced.outcome, Outcome::Served);
    // The path comes back decoded, with %20 turned into a space.
    EXPECT_EQ(spaced.requestPath, tree.path("app/www/my page.html"));
    EXPECT_EQ(inodeOf(spaced.file.get()), inodeOf(tree.path("app/www/my page.html")));

    auto link = policy.open(tree.path("app/www/inner-link.html"));
    EXPECT_EQ(link.outcome, Outcome::Served);
    EXPECT_EQ(inodeOf(link.file.get()), inodeOf(tree.path("app/www/index.html")));
    // Links from one root into the other, or naming a place inside by its absolute path.
    auto crossing = policy.open(tree.path("app/www/docs/save.json"));
    EXPECT_EQ(crossing.outcome, Outcome::Served);
    EXPECT_EQ(inodeOf(crossing.file.get()), inodeOf(tree.path("data/Documents/save.json")));
    // The links made by the tree itself are relative; this one holds an absolute target, which
    // must be accepted when it leads inside a root.
    std::filesystem::create_symlink(tree.path("app/www/sub"), tree.path("app/www/absolute"));
    EXPECT_EQ(outcomeOf(tree.path("app/www/absolute")), Outcome::Served);
}

// Each file is told apart by the root that holds it, the innermost where roots nest, however
// the request names it.
TEST(RootPolicy, SaysWhichRootHoldsTheFile) {
    testing::ServedTree tree;
    // Roots are numbered in the order given. The third lies inside the first, so inner.txt belongs
    // to both and must be reported as 2, while docs/save.json is named under the first but lives
    // in the second.
    RootPolicy policy({tree.app(), tree.data(), tree.path("app/www/sub")});
    std::ofstream(tree.path("app/www/sub/inner.txt")) << "inner";
    const struct {
        const char* path;
        std::size_t root;
    } cases[] = {
        {"app/www/index.html", 0},
        {"data/Documents/save.json", 1},
        {"app/www/docs/save.json", 1},
        {"app/www/sub/inner.txt", 2},
    };
    for (const auto& c : cases) {
        auto resolution = policy.open(tree.path(c.path));
        EXPECT_EQ(resolution.outcome, Outcome::Served) << c.path;
        EXPECT_EQ(resolution.root, c.root) << c.path;
    }
    // The roots are kept in canonical form. The expected paths are resolved as well, since the
    // temporary folder may itself be reached through a link.
    EXPECT_EQ(policy.roots(),
              (std::vector<std::string>{std::filesystem::canonical(tree.app()),
                                        std::filesystem::canonical(tree.data()),
                                        std::filesystem::canonical(tree.path("app/www/sub"))}));
}

TEST(RootPolicy, ARootMayBeNamedThroughALink) {
    testing::ServedTree tree;
    // The alias stands beside the folder it points to. Requests by either name must work, although
    // the policy was told just the alias.
    std::filesystem::create_symlink(tree.app(), tree.path("app-alias"));
    RootPolicy policy({tree.path("app-alias")});
    for (const char* name : {"app-alias/www/index.html", "app/www/index.html"}) {
        auto resolution = policy.open(tree.path(name));
        EXPECT_EQ(resolution.outcome, Outcome::Served) << name;
        EXPECT_EQ(inodeOf(resolution.file.get()), inodeOf(tree.path("app/www/index.html")));
    }
    EXPECT_EQ(policy.open(tree.path("app-alias/www/secret-link.txt")).outcome, Outcome::NotFound);
}

TEST_F(RootPolicyTest, NothingOutsideTheRootsIsFoundEvenThroughLinks) {
    // app-sibling begins with the letters of the root app, so a comparison of plain prefixes would
    // let it in. A refused link gives the same outcome as a missing file.
    for (const char* outside :
         {"outside/secret.txt", "app-sibling/x.txt", "app/www/secret-link.txt",
          "app/www/escape/secret.txt", "app/www/missing.html"}) {
        EXPECT_EQ(outcomeOf(tree.path(outside)), Outcome::NotFound) << outside;
    }
    EXPECT_EQ(outcomeOf("/etc/passwd"), Outcome::NotFound);
    EXPECT_EQ(outcomeOf("/"), Outcome::NotFound);
    // On Linux, 300 characters exceed the usual limit for one name and 5000 the limit for a path.
    // Both must end as not found, like a file that is absent.
    EXPECT_EQ(outcomeOf("/" + std::string(300, 'a')), Outcome::NotFound);
    EXPECT_EQ(outcomeOf(tree.path("app/") + std::string(5000, 'a')), Outcome::NotFound);
    EXPECT_FALSE(policy.open(tree.path("outside/secret.txt")).file);
}

TEST_F(RootPolicyTest, AnUnreadableFileIsForbidden) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind the super-user";
    }
    // The file exists inside a root, so the outcome differs from not found. Removing the tree
    // afterwards still works, because deleting a file depends on the permissions of its folder.
    std::filesystem::permissions(tree.path("app/www/index.html"), std::filesystem::perms::none);
    EXPECT_EQ(outcomeOf(tree.path("app/www/index.html")), Outcome::Forbidden);
}

TEST_F(RootPolicyTest, RefusesDotSegmentsNulBytesAndBadEscapesHoweverEncoded) {
    const std::string www = tree.path("app/www");
    // Dot segments are refused even where they would stay inside a root, as in "/./index.html" or
    // "/..", and so is a dot or slash written as an escape. The cut-off escapes "%0" and "%", the
    // non-hex "%zz", and targets that do not start with a slash are bad requests too.
    for (const std::string& target : {
             www + "/../../outside/secret.txt",
             www + "/%2e%2e/%2E%2E/outside/secret.txt",
             www + "/.%2e/x",
             www + "%2f..%2f..%2foutside%2fsecret.txt",
             www + "/./index.html",
             www + "/..",
             www + "/index.html%00.png",
             www + "/index.html%0",
             www + "/index.html%",
             www + "/%zz",
             std::string("relative/path"),
             std::string(""),
         }) {
        EXPECT_EQ(outcomeOf(target), Outcome::BadRequest) << target;
    }
}

TEST(RootPolicy, UnresolvableRootsAreLeftOutWithALogLine) {
    testing::ServedTree tree;
    // The capture must start before the policy is built, because the constructor writes the
    // warning.
    testing::LogCapture log;
    RootPolicy policy({tree.path("nowhere"), tree.app()});
    EXPECT_EQ(policy.roots().size(), 1u);
    // This must stop the test on a wrong count, since the next check reads the first line.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "[WARNING] Not serving " + tree.path("nowhere") + ": No such file or directory");
}

}  // namespace
}  // namespace marlet
