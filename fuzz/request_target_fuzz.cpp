// Feeds arbitrary request targets to the root policy and arbitrary Range headers to the range
// selection. Input: the first line is a Range header, the rest a request target. A served
// target must open a file inside the served root, never the secret beside it, and a selected
// range must lie inside the file.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/log.h"
#include "server/byte_range.h"
#include "server/root_policy.h"

namespace {

struct Tree {
    std::filesystem::path base;
    std::string root;

    ~Tree() {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
};

const Tree& tree() {
    static const Tree made = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marlet-fuzz-XXXXXX").string();
        std::filesystem::path base = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(base / "app/www/sub");
        std::filesystem::create_directories(base / "outside");
        std::ofstream(base / "app/www/index.html") << "hello";
        std::ofstream(base / "outside/secret.txt") << "secret";
        std::filesystem::create_symlink("../../outside", base / "app/www/escape");
        std::filesystem::create_symlink(base / "outside/secret.txt", base / "app/www/abs");
        std::filesystem::create_symlink("index.html", base / "app/www/inner");
        return Tree{base, std::filesystem::canonical(base / "app").string()};
    }();
    return made;
}

std::string pathOf(int fd) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        marlet::Log::setSink([](marlet::LogKind, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = std::min(input.find('\n'), input.size());
    const std::string_view range = input.substr(0, newline);
    const std::string_view rest = input.substr(std::min(newline + 1, input.size()));

    for (std::uint64_t fileSize :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{10000}, std::uint64_t{UINT64_MAX}}) {
        const auto selected = marlet::ByteRange::select(range, fileSize);
        if (selected.kind == marlet::ByteRange::Kind::Partial &&
            (selected.length == 0 || selected.first >= fileSize ||
             selected.length > fileSize - selected.first)) {
            std::abort();
        }
    }

    static const marlet::RootPolicy policy({tree().base / "app"});
    // Targets are tried both as given and below the tree, where the links are.
    for (const std::string& target :
         {std::string(rest), (tree().base / "app/www").string() + "/" + std::string(rest)}) {
        auto resolution = policy.open(target);
        if (resolution.outcome != marlet::RootPolicy::Outcome::Served) {
            continue;
        }
        const std::string opened = pathOf(resolution.file.get());
        if (opened.rfind(tree().root, 0) != 0 ||
            (opened.size() > tree().root.size() && opened[tree().root.size()] != '/')) {
            std::abort();
        }
    }
    return 0;
}
