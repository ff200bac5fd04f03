/*
 * Builds an HTML index of an open directory. The entries are collected and sorted before any
 * markup is written, so a directory that cannot be opened as a stream yields no page at all. The
 * request path then serves as the title and, joined with each name, as the link target.
 */
#include "server/directory_listing.h"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "foundation/markup_escape.h"

namespace marlet {
namespace {

struct Entry {
    std::string name;
    bool directory = false;
};

bool keptInPath(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

std::string percentEncoded(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // Without the cast a byte above 0x7F could be formatted as a negative number; a UTF-8 "é"
        // becomes %C3%A9.
        auto byte = static_cast<unsigned char>(c);
        if (keptInPath(byte)) {
            out.push_back(c);
        } else {
            out += fmt::format("%{:02X}", byte);
        }
    }
    return out;
}

std::optional<std::vector<Entry>> entriesOf(FileDescriptor directory) {
    DIR* stream = ::fdopendir(directory.get());
    if (stream == nullptr) {
        return std::nullopt;
    }
    // From here closedir closes the descriptor, so the wrapper gives it up. This has to wait until
    // fdopendir has succeeded, since a failed call does not take ownership.
    directory.release();
    std::vector<Entry> entries;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        bool folder = entry->d_type == DT_DIR;
        // Links are followed, so a link to a directory is marked as one, and some file systems
        // report no type at all. When fstatat fails, as for a dangling link, the entry is listed
        // without the mark.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            folder =
                ::fstatat(::dirfd(stream), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({std::string(name), folder});
    }
    ::closedir(stream);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace

std::optional<std::string> DirectoryListing::html(FileDescriptor directory,
                                                  std::string_view requestPath) {
    auto entries = entriesOf(std::move(directory));
    if (!entries) {
        return std::nullopt;
    }
    std::string base(requestPath);
    // Without the slash, "/docs" and "a.txt" would join into "/docsa.txt".
    if (base.empty() || base.back() != '/') {
        base.push_back('/');
    }
    const std::string title = markupEscaped(base);
    std::string page = fmt::format(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Index of {0}</title></head>\n"
        "<body><h1>Index of {0}</h1>\n<ul>\n",
        title);
    for (const auto& entry : *entries) {
        const char* mark = entry.directory ? "/" : "";
        page += fmt::format("<li><a href=\"{}{}\">{}{}</a></li>\n",
                            markupEscaped(percentEncoded(base + entry.name)), mark,
                            markupEscaped(entry.name), mark);
    }
    page += "</ul></body></html>\n";
    return page;
}

}  // namespace marlet
