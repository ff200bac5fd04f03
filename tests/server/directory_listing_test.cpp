/*
 * Checks the HTML index that DirectoryListing::html builds from an open folder descriptor and the
 * request path to show for it. The tests open real folders of a temporary ServedTree and search
 * the page for exact fragments.
 */
#include "server/directory_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "served_tree.h"

namespace marlet {
namespace {

// A failed open is passed on unchecked as a descriptor of -1; the last test needs that for its
// missing path.
FileDescriptor opened(const std::string& path) {
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

TEST(DirectoryListing, LinksEveryEntrySortedWithFoldersMarked) {
    testing::ServedTree tree;
    auto page = DirectoryListing::html(opened(tree.path("app/www")), "/app/www");
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("<title>Index of /app/www/</title>"), std::string::npos);
    EXPECT_NE(page->find("<a href=\"/app/www/sub/\">sub/</a>"), std::string::npos);
    EXPECT_NE(page->find("<a href=\"/app/www/index.html\">index.html</a>"), std::string::npos);
    EXPECT_NE(page->find("<a href=\"/app/www/my%20page.html\">my page.html</a>"),
              std::string::npos);
    // A smaller offset means an earlier entry. A missing data.bin would give npos, the largest
    // value, and fail here too.
    EXPECT_LT(page->find("data.bin"), page->find("index.html"));
    EXPECT_LT(page->find("index.html"), page->find("sub/"));
}

TEST(DirectoryListing, NamesCannotInjectMarkup) {
    testing::ServedTree tree;
    // The path and a file name in the tree both carry markup. Links must percent-encode it, while
    // visible text must use entities.
    auto page = DirectoryListing::html(opened(tree.path("app/www")), "/a<script>/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->find("<script>"), std::string::npos);
    EXPECT_EQ(page->find("<b>"), std::string::npos);
    EXPECT_NE(page->find("Index of /a&lt;script&gt;/"), std::string::npos);
    EXPECT_NE(page->find("<a href=\"/a%3Cscript%3E/%3Cb%3E%26%22q%27.txt\">"
                         "&lt;b&gt;&amp;&quot;q&#39;.txt</a>"),
              std::string::npos);
}

TEST(DirectoryListing, AnUnreadableFolderGivesNoPage) {
    testing::ServedTree tree;
    // A regular file opens without error but cannot be listed, so the failure comes later than for
    // the missing path below.
    EXPECT_FALSE(DirectoryListing::html(opened(tree.path("app/www/index.html")), "/x"));
    EXPECT_FALSE(DirectoryListing::html(opened(tree.path("app/none")), "/x"));
}

}  // namespace
}  // namespace marlet
