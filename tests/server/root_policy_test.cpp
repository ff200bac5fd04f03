#include "server/root_policy.h"

#include <gtest/gtest.h>

#include "served_tree.h"
#include "support/log_capture.h"

namespace marlet {
namespace {

using Outcome = RootPolicy::Outcome;

class RootPolicyTest : public ::testing::Test {
  protected:
    testing::ServedTree tree;
    RootPolicy policy{{tree.app(), tree.data()}};

    Outcome outcomeOf(const std::string& target) const { return policy.resolve(target).outcome; }
};

TEST_F(RootPolicyTest, ServesFilesAndFoldersInsideEitherRoot) {
    for (const char* inside : {"app/www/index.html", "app/www", "app", "app/www/sub/",
                               "data/Documents/save.json", "app//www///index.html"}) {
        EXPECT_EQ(outcomeOf(tree.path(inside)), Outcome::Served) << inside;
    }
}

TEST_F(RootPolicyTest, DecodesTheTargetAndResolvesLinksThatStayInside) {
    auto spaced = policy.resolve(tree.path("app/www/my%20page.html"));
    EXPECT_EQ(spaced.outcome, Outcome::Served);
    EXPECT_EQ(spaced.requestPath, tree.path("app/www/my page.html"));

    auto link = policy.resolve(tree.path("app/www/inner-link.html"));
    EXPECT_EQ(link.outcome, Outcome::Served);
    EXPECT_EQ(link.filePath, std::filesystem::canonical(tree.path("app/www/index.html")));
    // A link from one root into the other stays inside what is served.
    EXPECT_EQ(outcomeOf(tree.path("app/www/docs/save.json")), Outcome::Served);
}

TEST_F(RootPolicyTest, NothingOutsideTheRootsIsFoundEvenThroughLinks) {
    for (const char* outside :
         {"outside/secret.txt", "app-sibling/x.txt", "app/www/secret-link.txt",
          "app/www/escape/secret.txt", "app/www/missing.html"}) {
        EXPECT_EQ(outcomeOf(tree.path(outside)), Outcome::NotFound) << outside;
    }
    EXPECT_EQ(outcomeOf("/etc/passwd"), Outcome::NotFound);
    EXPECT_EQ(outcomeOf("/"), Outcome::NotFound);
    EXPECT_EQ(outcomeOf("/" + std::string(300, 'a')), Outcome::NotFound);
    EXPECT_EQ(outcomeOf(tree.path("app/") + std::string(5000, 'a')), Outcome::NotFound);
}

TEST_F(RootPolicyTest, RefusesDotSegmentsNulBytesAndBadEscapesHoweverEncoded) {
    const std::string www = tree.path("app/www");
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
    testing::LogCapture log;
    RootPolicy policy({tree.path("nowhere"), tree.app()});
    EXPECT_EQ(policy.roots().size(), 1u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "[WARNING] Not serving " + tree.path("nowhere") + ": No such file or directory");
}

}  // namespace
}  // namespace marlet
