/*
 * Builds a lower-case extension table from a stream and then fills its gaps with the built-in web
 * types. Lookups by path reduce to lookups by extension, which all end in find().
 */
#include "foundation/mime_types.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <utility>

namespace marlet {
namespace {

// Types a web game cannot do without; used where the system table has no entry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kWebTypes{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"svg", "image/svg+xml"},
    {"wasm", "application/wasm"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"woff2", "font/woff2"},
}};

constexpr const char* kSystemTable = "/etc/mime.types";

// Changes ASCII letters only, so the result does not depend on the locale; other bytes stay as
// they are.
std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return out;
}

}  // namespace

const MimeTypes& MimeTypes::system() {
    static const MimeTypes instance = [] {
        std::ifstream file(kSystemTable);
        if (file) {
            return MimeTypes(file);
        }
        // Without a readable system table an empty stream leaves just the built-in types.
        std::istringstream empty;
        return MimeTypes(empty);
    }();
    return instance;
}

MimeTypes::MimeTypes(std::istream& table) {
    std::string line;
    while (std::getline(table, line)) {
        // Cuts a comment off. Without a '#', find() gives npos, min() turns it into the line's
        // length and nothing is erased.
        line.erase(std::min(line.find('#'), line.size()));
        std::istringstream fields(line);
        std::string type;
        if (!(fields >> type)) {
            continue;
        }
        // The first line naming an extension wins, as in other readers of this table.
        for (std::string extension; fields >> extension;) {
            types_.try_emplace(lowered(extension), type);
        }
    }
    // Runs after the table is read, so that an entry from the table keeps precedence over the
    // built-in one.
    for (const auto& [extension, type] : kWebTypes) {
        types_.try_emplace(std::string(extension), type);
    }
}

std::optional<std::string_view> MimeTypes::find(std::string_view extension) const {
    auto it = types_.find(lowered(extension));
    if (it == types_.end()) {
        return std::nullopt;
    }
    // The view points into the map's string, so it is valid only as long as this object.
    return it->second;
}

std::string_view MimeTypes::forExtension(std::string_view extension) const {
    return find(extension).value_or(kFallback);
}

std::string_view MimeTypes::forPath(std::string_view path) const {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    std::string_view name = path.substr(path.rfind('/') + 1);
    auto dot = name.rfind('.');
    // A name whose only dot comes first, like ".profile", has no extension; "a.tar.gz" gives "gz".
    if (dot == std::string_view::npos || dot == 0) {
        return kFallback;
    }
    return forExtension(name.substr(dot + 1));
}

}  // namespace marlet
