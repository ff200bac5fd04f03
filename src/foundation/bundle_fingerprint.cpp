#include "foundation/bundle_fingerprint.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "foundation/atomic_file.h"

namespace marlet {
namespace {

namespace fs = std::filesystem;

// Beside the web view's own entries in the cache folder.
constexpr std::string_view kFingerprintFile = ".marlet-bundle-fingerprint";

// FNV-1a, 64 bits: a change detector, not a defence against someone crafting collisions.
class Digest {
  public:
    void add(std::string_view bytes) {
        for (char byte : bytes) {
            hash_ = (hash_ ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
        }
    }
    std::string hex() const { return fmt::format("{:016x}", hash_); }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::string identity(const fs::path& path, const fs::path& folder) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return {};
    }
    // The relative path ends with a NUL so that no path can run into the numbers after it.
    return fmt::format("{}{}{:o} {} {} {}.{} {}.{}\n", path.lexically_relative(folder).string(),
                       '\0', info.st_mode, info.st_ino, info.st_size, info.st_mtim.tv_sec,
                       info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
}

std::string readSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string bundleFingerprint(const fs::path& folder) {
    std::vector<std::string> entries{identity(folder, folder)};
    std::error_code error;
    // Links are not followed: a link's own identity changes when it is pointed elsewhere.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back(identity(it->path(), folder));
    }
    // The order in which a folder lists its entries is not promised to last.
    std::sort(entries.begin(), entries.end());
    Digest digest;
    for (const std::string& entry : entries) {
        digest.add(entry);
    }
    return digest.hex();
}

bool emptyCacheIfBundleChanged(const fs::path& cacheFolder, const fs::path& bundle) {
    const std::string fingerprint = bundleFingerprint(bundle);
    const fs::path record = cacheFolder / kFingerprintFile;
    if (readSmallFile(record) == fingerprint) {
        return false;
    }
    bool emptied = true;
    std::error_code error;
    for (fs::directory_iterator it(cacheFolder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code removal;
        fs::remove_all(it->path(), removal);
        emptied = emptied && !removal;
    }
    // Unrecorded, the next start tries again: slower, never stale.
    if (emptied) {
        (void)writeFileAtomically(record, fingerprint);
    }
    return true;
}

}  // namespace marlet
