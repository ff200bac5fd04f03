#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_descriptor.h"

namespace marlet {

// Opens the file a request names, only when it lies inside one of the served roots. The
// target is an absolute file path, percent-encoded; it is decoded, refused when it holds a NUL
// byte or a "." or ".." segment (encoded or not), and resolved with every symbolic link
// followed before it is compared with the roots, so no link leads out of them.
class RootPolicy {
  public:
    enum class Outcome { Served, BadRequest, NotFound, Forbidden };

    struct Resolution {
        Outcome outcome = Outcome::NotFound;
        std::string requestPath;  // the decoded target, as the client named it
        FileDescriptor file;      // open for reading when Served
        // When Served, the root that holds the file, by its place in the list given: the
        // innermost one where roots lie inside each other.
        std::size_t root = 0;
    };

    // Roots that cannot be resolved (missing, unreadable) are left out, with a log line.
    explicit RootPolicy(const std::vector<std::filesystem::path>& roots);

    // The canonical paths of the roots served.
    std::vector<std::string> roots() const;

    Resolution open(std::string_view target) const;

  private:
    struct Root {
        std::string given;      // as made absolute by the caller, symbolic links kept
        std::string canonical;  // every link resolved
        FileDescriptor directory;
        std::size_t index = 0;  // its place in the list given
    };

    bool openBeneathRoot(const std::string& path, Resolution& resolution) const;
    void openByCanonicalPath(const std::string& path, Resolution& resolution) const;
    // The innermost root that holds the path.
    const Root* rootOf(std::string_view canonicalPath) const;

    // Innermost first: a root inside another is asked before it.
    std::vector<Root> roots_;
};

}  // namespace marlet
