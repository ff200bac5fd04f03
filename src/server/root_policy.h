#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace marlet {

// Maps a request target to a file inside the served roots. The target is an absolute file
// path, percent-encoded; it is decoded, refused when it holds a NUL byte or a "." or ".."
// segment (encoded or not), and resolved with every symbolic link followed before it is
// compared with the roots, so no link leads out of them.
class RootPolicy {
  public:
    enum class Outcome { Served, BadRequest, NotFound };

    struct Resolution {
        Outcome outcome = Outcome::NotFound;
        std::string requestPath;  // the decoded target, as the client named it
        std::string filePath;     // the resolved file when Served
    };

    // Roots that cannot be resolved (missing, unreadable) are left out, with a log line.
    explicit RootPolicy(const std::vector<std::filesystem::path>& roots);

    const std::vector<std::string>& roots() const { return roots_; }

    Resolution resolve(std::string_view target) const;

  private:
    bool contains(std::string_view resolved) const;

    std::vector<std::string> roots_;
};

}  // namespace marlet
