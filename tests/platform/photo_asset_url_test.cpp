/*
 * Checks the URL that stands for a photo library item in both directions: building it from an
 * identifier and an extension, and getting the identifier back from a URL.
 */
#include "platform/photo_asset_url.h"

#include <gtest/gtest.h>

namespace marlet {
namespace {

TEST(PhotoAssetUrl, IsTheLibrarysFormWithTheExtensionInCapitalsAndReadsBack) {
    const Url made = photoAssetUrl("9F983DBA-EC35-42B8-8773-B597CF782EDD", "jpg");
    EXPECT_EQ(made.absoluteString(),
              "assets-library://asset/asset.JPG?id=9F983DBA-EC35-42B8-8773-B597CF782EDD&ext=JPG");
    EXPECT_EQ(photoAssetId(made), "9F983DBA-EC35-42B8-8773-B597CF782EDD");
    // Whatever a file name holds, the URL parses and the identifier comes back whole.
    const Url odd = photoAssetUrl("a&b=c", "p g");
    // The ampersand and equals sign are escaped so that they cannot split the query. The
    // identifier is read back in that escaped form.
    EXPECT_EQ(odd.absoluteString(), "assets-library://asset/asset.P%20G?id=a%26b%3Dc&ext=P%20G");
    EXPECT_EQ(photoAssetId(odd), "a%26b%3Dc");
}

// The id parameter may stand before or after ext, but it has to be there with a value. The scheme
// is compared with case, so the capitalised one names no item.
TEST(PhotoAssetUrl, OnlyAnAssetsLibraryUrlWithAnIdentifierNamesAnItem) {
    const struct {
        const char* url;
        std::optional<std::string> id;
    } cases[] = {
        {"assets-library://asset/asset.PNG?ext=PNG&id=X1", "X1"},
        {"assets-library://asset/asset.PNG?id=X1", "X1"},
        {"assets-library://asset/asset.PNG?ext=PNG", std::nullopt},
        {"assets-library://asset/asset.PNG?id=&ext=PNG", std::nullopt},
        {"assets-library://asset/asset.PNG", std::nullopt},
        {"ASSETS-LIBRARY://asset/asset.PNG?id=X1", std::nullopt},
        {"mltfile://localhost/assets-library/asset/asset.PNG?id=X1", std::nullopt},
    };
    for (const auto& c : cases) {
        // The parse result is dereferenced unchecked, so a new row needs text that parses as a
        // URL.
        EXPECT_EQ(photoAssetId(*Url::parse(c.url)), c.id) << c.url;
    }
}

}  // namespace
}  // namespace marlet
