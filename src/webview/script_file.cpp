#include "webview/script_file.h"

#include <fmt/format.h>
#include <rapidjson/encodings.h>
#include <rapidjson/stream.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace marlet {

namespace {

// Discards what the validator copies: only the verdict matters.
struct NullStream {
    void Put(char) {}
};

bool isValidUtf8(const std::string& text) {
    rapidjson::StringStream in(text.c_str());
    NullStream out;
    while (static_cast<std::size_t>(in.Tell()) < text.size()) {
        if (!rapidjson::UTF8<>::Validate(in, out)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Result<std::string> readUtf8File(const std::filesystem::path& path) {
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
