/*
 * Reads a file into memory in one go and checks its encoding, reporting failures as an error that
 * begins with the path.
 */
#include "webview/script_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/utf8.h"

namespace marlet {

Result<std::string> readUtf8File(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored, so the text matches the file byte for byte.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Error{fmt::format("{}: {}", path.string(), std::strerror(errno))};
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return Error{fmt::format("{}: {}", path.string(), std::strerror(errno))};
    }
    if (!isValidUtf8(text)) {
        return Error{fmt::format("{}: {}", path.string(), "not valid UTF-8 text")};
    }
    return text;
}

}  // namespace marlet
