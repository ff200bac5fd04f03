// Feeds arbitrary text to the file service's URL reading and path mapping, over a real tree:
// the text as a URL, as the rest of an mltfile:// URL of each file system, as a full path and as
// a path asked for below the root. Nothing may read the secret beside the file systems or
// change anything there; full paths keep no "..", and a full path's URL reads back as the
// URL itself.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "foundation/url.h"
#include "plugins/file/filesystem_url.h"
#include "plugins/file/local_filesystem.h"

namespace {

using namespace marlet;

constexpr std::string_view kSecret = "secret";

using marlet::fuzz::check;

// base/data/{persistent,bundle} are reached; base/outside holds the secret, and links lead
// there from inside.
struct Tree {
    std::filesystem::path base;
    std::unique_ptr<MLTLocalFilesystem> persistent;
    std::unique_ptr<MLTLocalFilesystem> root;

    Tree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "marlet-fuzz-XXXXXX").string();
        base = ::mkdtemp(pattern.data());
        const std::filesystem::path data = base / "data";
        std::filesystem::create_directories(data / "persistent/sub");
        std::filesystem::create_directories(data / "bundle/www");
        std::filesystem::create_directories(base / "outside");
        std::ofstream(data / "persistent/a.txt") << "a";
        std::ofstream(data / "bundle/www/index.html") << "page";
        std::ofstream(base / "outside/secret.txt") << kSecret;
        std::filesystem::create_symlink("../../outside", data / "persistent/escape");
        std::filesystem::create_symlink(base / "outside/secret.txt", data / "persistent/abs");
        std::filesystem::create_symlink("a.txt", data / "persistent/inner");
        std::filesystem::create_symlink("../outside", data / "bundle/up");
        persistent =
            std::make_unique<MLTLocalFilesystem>("persistent", (data / "persistent").string());
        root = std::make_unique<MLTLocalFilesystem>(
            "root", data.string(),
            std::vector<MLTLocalFilesystem::Reach>{{"persistent", false}, {"bundle", true}});
    }
    ~Tree() {
        std::error_code ignored;
        std::filesystem::remove_all(base, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    std::filesystem::path secret() const { return base / "outside/secret.txt"; }
};

Tree& tree() {
    static Tree made;
    return made;
}

void checkOutsideUntouched() {
    const Tree& t = tree();
    check(std::distance(std::filesystem::directory_iterator(t.base / "outside"),
                        std::filesystem::directory_iterator()) == 1);
    std::ifstream in(t.secret(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    check(content == kSecret);
}

bool isSecret(const Bytes& data) {
    return std::string_view(reinterpret_cast<const char*>(data.data()), data.size()) == kSecret;
}

// Every way the service touches an entry through a URL, on one file system.
void exercise(MLTLocalFilesystem& fs, const MLTFilesystemURL& url, const std::string& asked) {
    const bool existed = fs.entryForLocalURI(url).status() == CommandStatus::Ok;
    (void)fs.readEntriesAtURL(url);
    (void)fs.getParentForURL(url);
    (void)fs.getFileForURL(url, asked, std::nullopt);
    fs.readFileAtURL(url, 0, -1,
                     [](std::optional<Bytes> data, std::optional<std::string>, FileError) {
                         check(!data || !isSecret(*data));
                     });
    fs.getFileMetadataForURL(url, [](MLTPluginResult) {});
    // A new file, then its removal: the file systems stay as they were for the next input.
    if (!existed) {
        static const std::uint8_t kByte[] = {'x'};
        if (fs.writeToFileAtURL(url, kByte, false).status() == CommandStatus::Ok) {
            (void)fs.removeFileAtURL(url);
        }
    }
    (void)fs.filesystemPathForURL(url);
}

void checkFullPath(MLTLocalFilesystem& fs, const std::string& fullPath) {
    const auto url = fs.URLforFullPath(fullPath);
    check(url.has_value());
    // The URL made for a full path stands for itself: its full path gives the same URL back.
    // Only for plain paths: a query keeps its escapes, which escaping escapes again, and a full
    // path is taken from the second "/" of path and query together; each URL drops one
    // trailing slash; "." and ".." are the URL's dot segments.
    const auto back = url->fullPath();
    const auto plain = [](const std::string& path) {
        return path.find('?') == std::string::npos && !path.ends_with('/') &&
               !path.ends_with("/.") && !path.ends_with("/..") &&
               path.find("/./") == std::string::npos && path.find("/../") == std::string::npos;
    };
    if (back && plain(*back)) {
        const auto again = fs.URLforFullPath(*back);
        check(again && again->fullPath() == back);
        check(again->fileSystemName() == fs.name());
    }
    const std::string normalized = MLTLocalFilesystem::normalizePath(fullPath);
    check(normalized.find("/../") == std::string::npos && normalized != ".." &&
          !normalized.starts_with("../") && !normalized.ends_with("/.."));
    (void)fs.fullPathForFileSystemPath(fullPath);
    (void)fs.filesystemPathForFullPath(fullPath);
    (void)MLTLocalFilesystem::canCopyMoveSrc(fullPath, normalized);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Tree& t = tree();

    const MLTFilesystemURL given(text);
    (void)given.absoluteURL();
    (void)MLTFilesystemURL(Url::parseLenient(text)).absoluteURL();
    for (MLTLocalFilesystem* fs : {t.persistent.get(), t.root.get()}) {
        exercise(*fs, given, text);
        exercise(*fs, MLTFilesystemURL("mltfile://localhost/" + fs->name() + "/" + text), text);
        checkFullPath(*fs, text);
        if (auto mapped = fs->URLforFilesystemPath(text)) {
            exercise(*fs, *mapped, text);
        }
    }
    checkOutsideUntouched();
    return 0;
}
