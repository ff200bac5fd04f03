/*
 * Compares a game's www/marlet.js with the copy embedded in this program, byte for byte, so even
 * changed line endings count as a difference.
 */
#include "tools/bridge_script_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/embedded_file.h"

namespace marlet {

namespace {

constexpr std::string_view kBridgeScript = "www/marlet.js";

std::string_view runtimeBridgeScript() {
    const auto files = appTemplateFiles();
    const auto found = std::ranges::find(files, kBridgeScript, &EmbeddedFile::name);
    // The view points at the embedded bytes, not at a copy; it is empty when the template has no
    // such file.
    return found == files.end() ? std::string_view() : found->bytes;
}

}  // namespace

std::optional<std::string> outdatedBridgeScript(const std::filesystem::path& appDir) {
    std::ifstream in(appDir / kBridgeScript, std::ios::binary);
    // A script that cannot be opened is treated like a missing one: nothing to report.
    if (!in) {
        return std::nullopt;
    }
    const std::string copy{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (copy == runtimeBridgeScript()) {
        return std::nullopt;
    }
    return fmt::format(
        "{}: not the bridge script of this marlet, so some answers may reach the page in a form "
        "it does not know; replace it with the one 'marlet create' gives a new game",
        kBridgeScript);
}

}  // namespace marlet
