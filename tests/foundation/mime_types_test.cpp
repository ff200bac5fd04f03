/*
 * Parses small MIME tables from text and checks lookups by extension and by path. find reports a
 * miss as nullopt, whereas forPath answers with kFallback. Common web types are built in and serve
 * extensions the table does not name, while a table entry takes precedence over them.
 */
#include "foundation/mime_types.h"

#include <gtest/gtest.h>

#include <sstream>

namespace marlet {
namespace {

// The stream dies when this returns, so the constructor has to read the whole table before it
// finishes.
MimeTypes tableOf(const char* text) {
    std::istringstream in(text);
    return MimeTypes(in);
}

TEST(MimeTypes, ReadsTableLinesIgnoringCommentsAndBareTypes) {
    auto types = tableOf(
        "# comment line text/x-nothing nope\n"
        "application/x-bare\n"
        "text/x-game\tgame lvl # trailing comment\n"
        "text/x-other lvl\n");
    EXPECT_EQ(types.find("game"), "text/x-game");
    EXPECT_EQ(types.find("lvl"), "text/x-game");  // the first line naming it wins
    // This word stands only in a comment line, and "comment" only after a # sign, so neither may
    // become an extension.
    EXPECT_EQ(types.find("nope"), std::nullopt);
    EXPECT_EQ(types.find("comment"), std::nullopt);
}

TEST(MimeTypes, LookupIgnoresCase) {
    auto types = tableOf("image/x-tile TILE\n");
    // Case is ignored on both sides: the table says TILE and the query says tile.
    EXPECT_EQ(types.find("tile"), "image/x-tile");
    EXPECT_EQ(types.find("Tile"), "image/x-tile");
    // The table has no png entry, so this also shows the built-in types matching without regard to
    // case.
    EXPECT_EQ(types.forPath("/a/B.PNG"), "image/png");
}

TEST(MimeTypes, WebTypesResolveEvenFromAnEmptyTable) {
    auto types = tableOf("");
    const std::pair<const char*, const char*> cases[] = {
        {"html", "text/html"},        {"js", "text/javascript"},    {"css", "text/css"},
        {"json", "application/json"}, {"png", "image/png"},         {"jpg", "image/jpeg"},
        {"svg", "image/svg+xml"},     {"wasm", "application/wasm"}, {"mp3", "audio/mpeg"},
        {"ogg", "audio/ogg"},         {"woff2", "font/woff2"},
    };
    for (const auto& [extension, type] : cases) {
        EXPECT_EQ(types.forExtension(extension), type) << extension;
        EXPECT_EQ(MimeTypes::system().forExtension(extension), type) << extension;
    }
}

TEST(MimeTypes, SystemTableEntryWinsOverTheBuiltInOne) {
    auto types = tableOf("application/javascript js\n");
    EXPECT_EQ(types.find("js"), "application/javascript");
}

TEST(MimeTypes, PathsUseTheLastComponentsExtensionOrFallBack) {
    const auto& types = MimeTypes::system();
    const std::pair<const char*, std::string_view> cases[] = {
        {"/www/index.html", "text/html"},
        {"/www/archive.tar.gz", "application/gzip"},
        {"/www.v2/README", MimeTypes::kFallback},
        {"/www/.hidden", MimeTypes::kFallback},
        {"/www/trailing.", MimeTypes::kFallback},
        {"/www/data.unknownext", MimeTypes::kFallback},
        {"", MimeTypes::kFallback},
    };
    for (const auto& [path, type] : cases) {
        EXPECT_EQ(types.forPath(path), type) << path;
    }
}

}  // namespace
}  // namespace marlet
