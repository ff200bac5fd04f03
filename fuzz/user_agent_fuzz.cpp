// Feeds arbitrary circumstances to the built-in user agent's cache: the device model, the
// system version, the locale and the application's Info.plist (its bytes as they are, or a
// property list holding the given CFBundleVersion). Under unchanged circumstances a new
// process takes the user agent from the user defaults instead of working it out again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "foundation/json.h"
#include "foundation/property_list.h"
#include "foundation/utf8.h"
#include "platform/sim/sim_platform.h"
#include "webview/user_agent_util.h"

namespace {

using namespace marlet;

using marlet::fuzz::check;

// Text the system gives: UTF-8 without NUL.
bool systemText(std::string_view text) {
    return isValidUtf8(text) && text.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SimPlatform sim;
    FuzzedDataProvider input(data, size);
    const std::string model = input.ConsumeRandomLengthString();
    const std::string systemVersion = input.ConsumeRandomLengthString();
    const std::string locale = input.ConsumeRandomLengthString();
    const bool rawInfo = input.ConsumeBool();
    const std::string info = input.ConsumeRemainingBytesAsString();
    if (!systemText(model) || !systemText(systemVersion) || !systemText(locale)) {
        return 0;
    }
    std::string plist = info;
    if (!rawInfo) {
        auto written = writeBinaryPropertyList(Value(Dictionary{{"CFBundleVersion", info}}));
        if (!written)
            return 0;
        plist = std::move(*written);
    }
    sim.device().setModel(model);
    sim.device().setSystemVersion(systemVersion);
    sim.locale().setLocaleIdentifier(locale);
    sim.writeBundleFile("Info.plist", plist);
    sim.reloadBundle();

    sim.userAgentState() = UserAgentState{};
    const std::string first = MLTUserAgentUtil::originalUserAgent(sim.platform());
    const int made = sim.legacyWebView().builtInUserAgentRequests();
    // A new process under the same circumstances.
    sim.userAgentState() = UserAgentState{};
    check(MLTUserAgentUtil::originalUserAgent(sim.platform()) == first);
    check(sim.legacyWebView().builtInUserAgentRequests() == made);
    return 0;
}
