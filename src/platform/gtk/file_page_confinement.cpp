#include "platform/gtk/file_page_confinement.h"

#include <fcntl.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "foundation/file_facts.h"

namespace marlet {
namespace {

bool isFileUrl(std::string_view url) {
    constexpr std::string_view kScheme = "file:";
    if (url.size() < kScheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (g_ascii_tolower(url[i]) != kScheme[i]) {
            return false;
        }
    }
    return true;
}

// The local path a file URL names (the loader ignores its query and fragment), or "" when it
// names none: another host, an encoded "/" or NUL byte, a malformed escape.
std::string localPath(std::string_view url) {
    const std::string withoutSuffix(url.substr(0, url.find_first_of("?#")));
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(withoutSuffix.c_str(), &host, nullptr);
    std::unique_ptr<gchar, decltype(&g_free)> ownedPath(path, g_free);
    std::unique_ptr<gchar, decltype(&g_free)> ownedHost(host, g_free);
    if (path == nullptr || (host != nullptr && g_ascii_strcasecmp(host, "localhost") != 0)) {
        return {};
    }
    return path;
}

// Whether a segment of the path is "." or "..": a URL parser takes them out, so one left after
// decoding was encoded to get past it, and a loader that normalises the path itself would
// climb where the check did not.
bool hasDotSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The part of the path below the folder, when the path names it or something in it.
std::optional<std::string_view> below(std::string_view path, std::string_view folder) {
    if (folder.empty() || !path.starts_with(folder)) {
        return std::nullopt;
    }
    std::string_view rest = path.substr(folder.size());
    if (rest.empty()) {
        return rest;
    }
    if (rest.front() != '/' && !folder.ends_with('/')) {
        return std::nullopt;
    }
    while (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    }
    return rest;
}

}  // namespace

FilePageConfinement::FilePageConfinement(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        if (folder.empty() || !folder.is_absolute()) {
            continue;
        }
        FileDescriptor directory(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        char* resolved = ::realpath(folder.c_str(), nullptr);
        std::unique_ptr<char, decltype(&std::free)> ownedResolved(resolved, std::free);
        if (!directory || resolved == nullptr) {
            continue;
        }
        std::string given = folder.lexically_normal().string();
        if (given.size() > 1 && given.ends_with('/')) {
            given.pop_back();
        }
        folders_.push_back(Folder{std::move(given), resolved, std::move(directory)});
    }
}

bool FilePageConfinement::allows(std::string_view url) const {
    if (!isFileUrl(url)) {
        return true;
    }
    const std::string path = localPath(url);
    return !path.empty() && !hasDotSegment(path) && allowsPath(path);
}

bool FilePageConfinement::allowsPath(const std::string& path) const {
    for (const Folder& folder : folders_) {
        for (const std::string& name : {folder.given, folder.canonical}) {
            const std::optional<std::string_view> relative = below(path, name);
            if (!relative) {
                continue;
            }
            FileDescriptor file(openBeneath(folder.directory.get(), *relative, O_PATH));
            // A file that is not there fails to load as any missing file does.
            if (file || errno == ENOENT || errno == ENOTDIR) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace marlet
