#include "server/directory_listing.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace marlet {
namespace {

struct Entry {
    std::string name;
    bool directory = false;
};

std::string htmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

bool keptInPath(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

std::string percentEncoded(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (keptInPath(byte)) {
            out.push_back(c);
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

std::optional<std::vector<Entry>> entriesOf(const std::string& directory) {
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    if (error) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        entries.push_back({it->path().filename().string(), it->is_directory(typeError)});
    }
    if (error) {
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace

std::optional<std::string> DirectoryListing::html(const std::string& directory,
                                                  std::string_view requestPath) {
    auto entries = entriesOf(directory);
    if (!entries) {
        return std::nullopt;
    }
    std::string base(requestPath);
    if (base.empty() || base.back() != '/') {
        base.push_back('/');
    }
    const std::string title = htmlEscaped(base);
    std::string page = fmt::format(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Index of {0}</title></head>\n"
        "<body><h1>Index of {0}</h1>\n<ul>\n",
        title);
    for (const auto& entry : *entries) {
        const char* mark = entry.directory ? "/" : "";
        page += fmt::format("<li><a href=\"{}{}\">{}{}</a></li>\n",
                            htmlEscaped(percentEncoded(base + entry.name)), mark,
                            htmlEscaped(entry.name), mark);
    }
    page += "</ul></body></html>\n";
    return page;
}

}  // namespace marlet
