#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/url.h"

namespace marlet {

// The photo library's own URL of an item: assets-library://asset/asset.EXT?id=ID&ext=EXT, the
// extension in capitals as the library writes it.
Url photoAssetUrl(std::string_view id, std::string_view extension);

// The item identifier in such a URL (the query's "id" value), or none when the URL is not an
// assets-library URL or has no identifier. Only the identifier names the item.
std::optional<std::string> photoAssetId(const Url& url);

}  // namespace marlet
