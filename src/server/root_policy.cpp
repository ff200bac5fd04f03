#include "server/root_policy.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "server/server_log.h"

namespace marlet {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict "%HH" decoding: a malformed escape or a NUL byte refuses the whole target, which a
// general URL decoder would pass through or truncate at.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') {
            return std::nullopt;
        }
        out.push_back(c);
    }
    return out;
}

bool hasDotSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::optional<std::string> realPath(const char* path) {
    char resolved[PATH_MAX];
    if (::realpath(path, resolved) == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved);
}

}  // namespace

RootPolicy::RootPolicy(const std::vector<std::filesystem::path>& roots) {
    for (const auto& root : roots) {
        if (auto resolved = realPath(root.c_str())) {
            roots_.push_back(std::move(*resolved));
        } else {
            ServerLog::write(ServerLogLevel::Warning, "Not serving {}: {}", root.string(),
                             std::strerror(errno));
        }
    }
}

RootPolicy::Resolution RootPolicy::resolve(std::string_view target) const {
    Resolution resolution;
    auto decoded = percentDecoded(target);
    if (!decoded || decoded->empty() || decoded->front() != '/' || hasDotSegment(*decoded)) {
        resolution.outcome = Outcome::BadRequest;
        return resolution;
    }
    resolution.requestPath = std::move(*decoded);
    auto resolved = realPath(resolution.requestPath.c_str());
    if (resolved && contains(*resolved)) {
        resolution.outcome = Outcome::Served;
        resolution.filePath = std::move(*resolved);
    }
    return resolution;
}

bool RootPolicy::contains(std::string_view resolved) const {
    for (const auto& root : roots_) {
        if (root == "/") {
            return true;
        }
        if (resolved.starts_with(root) &&
            (resolved.size() == root.size() || resolved[root.size()] == '/')) {
            return true;
        }
    }
    return false;
}

}  // namespace marlet
