#include "plugins/file/filesystem_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace marlet {
namespace {

struct UrlCase {
    const char* text;
    std::optional<std::string> name;
    std::optional<std::string> fullPath;
};

const UrlCase kCases[] = {
    {"mltfile://localhost/persistent/dir/a%20b.txt", "persistent", "/dir/a b.txt"},
    {"mltfile://localhost/persistent/", "persistent", ""},
    {"mltfile://localhost/persistent", "persistent", ""},
    {"mltfile://localhost/temporary/x.txt?v=1", "temporary", "/x.txt?v=1"},
    {"assets-library://asset/asset.JPG?ext=JPG", "assets-library", "/asset/asset.JPG?ext=JPG"},
    // The bare root names no file system.
    {"mltfile://localhost/", std::nullopt, ""},
    {"mltfile://localhost", std::nullopt, ""},
    // A directory keeps no trailing slash; a query stays undecoded, a fragment goes.
    {"mltfile://localhost/persistent/dir/", "persistent", "/dir"},
    {"mltfile://localhost/persistent/a.txt?q=%20x#frag", "persistent", "/a.txt?q=%20x"},
    {"mltfile://localhost/persistent/%E2%82%AC.txt", "persistent", "/\u20AC.txt"},
    // Encoded dots decode to dots; what they lead to is the file system's concern.
    {"mltfile://localhost/persistent/%2e%2e/x", "persistent", "/../x"},
    // Repeated slashes count as one for the name.
    {"mltfile://localhost//temporary/a", "temporary", "/temporary/a"},
    // Scheme and host are compared exactly.
    {"MLTFILE://localhost/persistent/a", std::nullopt, std::nullopt},
    {"mltfile://LOCALHOST/persistent/a", std::nullopt, std::nullopt},
    {"mltfile://example.com/persistent/a", std::nullopt, std::nullopt},
    {"file:///etc/passwd", std::nullopt, std::nullopt},
    {"http://localhost:8080/persistent/a", std::nullopt, std::nullopt},
    // Escapes that are not UTF-8 name nothing.
    {"mltfile://localhost/persistent/%FF", std::nullopt, std::nullopt},
    // Too short to hold a path: the empty path.
    {"assets-library:/", "assets-library", ""},
    {"assets-library:x", "assets-library", ""},
};

TEST(FilesystemUrlTest, TakesTheNameAndFullPathFromTheUrl) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        MLTFilesystemURL url = MLTFilesystemURL::fileSystemURLWithString(c.text);
        ASSERT_TRUE(url.url());
        EXPECT_EQ(url.url()->absoluteString(), c.text);
        EXPECT_EQ(url.fileSystemName(), c.name);
        EXPECT_EQ(url.fullPath(), c.fullPath);
    }
}

TEST(FilesystemUrlTest, TextThatIsNoUrlGivesNothing) {
    for (const char* text :
         {"mltfile://localhost/persistent/a b.txt", "mltfile://localhost:99999/x", "\xC3\xA9"}) {
        MLTFilesystemURL url(text);
        EXPECT_FALSE(url.url()) << text;
        EXPECT_FALSE(url.fileSystemName()) << text;
        EXPECT_FALSE(url.fullPath()) << text;
    }
}

TEST(FilesystemUrlTest, AbsoluteUrlJoinsNameAndPathWithoutEscaping) {
    MLTFilesystemURL url("mltfile://localhost/persistent/dir/a%20b.txt");
    EXPECT_EQ(url.absoluteURL(), "mltfile://localhost/persistent/dir/a b.txt");
    url.setFileSystemName("temporary");
    url.setFullPath("/x?y");
    EXPECT_EQ(url.absoluteURL(), "mltfile://localhost/temporary/x?y");
}

TEST(FilesystemUrlTest, PropertiesAreReadWholeWhileAnotherThreadWritesThem) {
    MLTFilesystemURL url("mltfile://localhost/persistent/a");
    const std::string longPath = "/" + std::string(4096, 'x');
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            url.setFullPath(i % 2 == 0 ? longPath : std::string("/a"));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string seen = url.fullPath().value_or("");
        ASSERT_TRUE(seen == "/a" || seen == longPath);
    }
    writer.join();
}

}  // namespace
}  // namespace marlet
