#include "server/root_policy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "foundation/file_facts.h"
#include "foundation/url.h"
#include "server/server_log.h"

namespace marlet {
namespace {

// Non-blocking so that a FIFO inside a root cannot hold a server thread at open().
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Strict "%HH" decoding: a malformed escape or a NUL byte refuses the whole target, which a
// general URL decoder would pass through or truncate at.
std::optional<std::string> percentDecoded(std::string_view text) {
    auto decoded = Url::percentDecode(text);
    if (!decoded || decoded->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    return decoded;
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

// The rest of `path` below `root`, or absent when `root` is not one of its leading folders.
std::optional<std::string_view> below(std::string_view path, std::string_view root) {
    if (root == "/") {
        return path.substr(1);
    }
    if (!path.starts_with(root) || (path.size() > root.size() && path[root.size()] != '/')) {
        return std::nullopt;
    }
    return path.substr(root.size());
}

RootPolicy::Outcome failureOutcome(int error) {
    return error == EACCES ? RootPolicy::Outcome::Forbidden : RootPolicy::Outcome::NotFound;
}

}  // namespace

RootPolicy::RootPolicy(const std::vector<std::filesystem::path>& roots) {
    for (std::size_t index = 0; index < roots.size(); ++index) {
        const std::filesystem::path& root = roots[index];
        auto canonical = realPath(root.c_str());
        FileDescriptor directory(
            canonical ? ::open(canonical->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
        if (!directory) {
            ServerLog::write(ServerLogLevel::Warning, "Not serving {}: {}", root.string(),
                             std::strerror(errno));
            continue;
        }
        std::string given = root.lexically_normal().string();
        if (given.size() > 1 && given.back() == '/') {
            given.pop_back();
        }
        roots_.push_back({std::move(given), std::move(*canonical), std::move(directory), index});
    }
    std::stable_sort(roots_.begin(), roots_.end(), [](const Root& a, const Root& b) {
        return a.canonical.size() > b.canonical.size();
    });
}

std::vector<std::string> RootPolicy::roots() const {
    std::vector<const Root*> given;
    for (const auto& root : roots_) {
        given.push_back(&root);
    }
    std::ranges::sort(given, {}, &Root::index);
    std::vector<std::string> paths;
    for (const Root* root : given) {
        paths.push_back(root->canonical);
    }
    return paths;
}

RootPolicy::Resolution RootPolicy::open(std::string_view target) const {
    Resolution resolution;
    auto decoded = percentDecoded(target);
    if (!decoded || decoded->empty() || decoded->front() != '/' || hasDotSegment(*decoded)) {
        resolution.outcome = Outcome::BadRequest;
        return resolution;
    }
    resolution.requestPath = std::move(*decoded);
    if (!openBeneathRoot(resolution.requestPath, resolution)) {
        openByCanonicalPath(resolution.requestPath, resolution);
    }
    return resolution;
}

// The quick way, one system call: the kernel walks the path below the root's own folder and
// refuses any step, through a link or otherwise, that would leave it. False when the answer
// is not certain (no such call here, a link to elsewhere that may lead into another root, a
// path naming the root some other way); the caller then takes the slow way.
bool RootPolicy::openBeneathRoot(const std::string& path, Resolution& resolution) const {
    for (const auto& root : roots_) {
        auto rest = below(path, root.canonical);
        if (!rest) {
            rest = below(path, root.given);
        }
        if (!rest) {
            continue;
        }
        while (!rest->empty() && rest->front() == '/') {
            rest->remove_prefix(1);
        }
        FileDescriptor file(openBeneath(root.directory.get(), *rest, kOpenFlags));
        if (file) {
            resolution.outcome = Outcome::Served;
            resolution.file = std::move(file);
            resolution.root = root.index;
            return true;
        }
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ENAMETOOLONG) {
            resolution.outcome = failureOutcome(errno);
            return true;
        }
        return false;
    }
    return false;
}

// The slow way: resolve every link of the path, compare the result with the roots, then open
// that link-free path without following a link at its end.
void RootPolicy::openByCanonicalPath(const std::string& path, Resolution& resolution) const {
    auto canonical = realPath(path.c_str());
    if (!canonical) {
        resolution.outcome = failureOutcome(errno);
        return;
    }
    const Root* root = rootOf(*canonical);
    if (root == nullptr) {
        resolution.outcome = Outcome::NotFound;
        return;
    }
    FileDescriptor file(::open(canonical->c_str(), kOpenFlags | O_NOFOLLOW));
    if (!file) {
        resolution.outcome = failureOutcome(errno);
        return;
    }
    resolution.outcome = Outcome::Served;
    resolution.file = std::move(file);
    resolution.root = root->index;
}

const RootPolicy::Root* RootPolicy::rootOf(std::string_view canonicalPath) const {
    for (const auto& root : roots_) {
        if (below(canonicalPath, root.canonical)) {
            return &root;
        }
    }
    return nullptr;
}

}  // namespace marlet
