#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace marlet {

// File-name extension to MIME type, read from a mime.types table ("type ext ext ...").
// The common web types are always known, even when the table lacks them.
class MimeTypes {
  public:
    static constexpr std::string_view kFallback = "application/octet-stream";

    // The system table (/etc/mime.types), loaded once on first use; safe from any thread.
    static const MimeTypes& system();

    explicit MimeTypes(std::istream& table);

    // Case-insensitive; absent when the extension is unknown.
    std::optional<std::string_view> find(std::string_view extension) const;
    // As find(), with kFallback for an unknown extension.
    std::string_view forExtension(std::string_view extension) const;
    // The type of a path's last component by its extension, kFallback when it has none.
    std::string_view forPath(std::string_view path) const;

  private:
    std::unordered_map<std::string, std::string> types_;
};

}  // namespace marlet
