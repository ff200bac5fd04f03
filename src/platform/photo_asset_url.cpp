/*
 * Builds and reads the URLs that name photo library items. Both parts are escaped on the way in,
 * so an & or = inside an identifier cannot split the query when it is read back.
 */
#include "platform/photo_asset_url.h"

#include <fmt/format.h>

#include <cctype>

namespace marlet {
namespace {

// Unreserved characters stay, anything else is escaped: whatever the file names hold, the URL
// parses and its query splits cleanly.
std::string escaped(std::string_view text, bool upper) {
    std::string out;
    for (char ch : text) {
        // The character functions need an unsigned value; a negative char would be undefined
        // behaviour.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        } else {
            // Works byte by byte: a space becomes %20, and a two-byte UTF-8 character becomes two
            // escapes.
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

}  // namespace

Url photoAssetUrl(std::string_view id, std::string_view extension) {
    const std::string ext = escaped(extension, true);
    return *Url::parse(
        fmt::format("assets-library://asset/asset.{}?id={}&ext={}", ext, escaped(id, false), ext));
}

std::optional<std::string> photoAssetId(const Url& url) {
    if (url.scheme() != "assets-library" || !url.query()) {
        return std::nullopt;
    }
    std::string_view query = *url.query();
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view field = query.substr(0, end);
        // An empty "id=" is passed over and the search goes on to the next field.
        if (field.starts_with("id=") && field.size() > 3) {
            return std::string(field.substr(3));
        }
        // After the last field the view is emptied to end the loop; npos + 1 would wrap to 0 and
        // scan the same field for ever.
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return std::nullopt;
}

}  // namespace marlet
