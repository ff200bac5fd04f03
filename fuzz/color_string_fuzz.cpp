// Feeds arbitrary text to the status bar's colour and style names, as the page's actions and
// the StatusBarBackgroundColor preference give them: a hexadecimal colour ("#RRGGBB"), a named
// colour ("red") and a style name. A colour always has components from 0 to 1 and is opaque.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "bridge/invoked_url_command.h"
#include "platform/named_colors.h"
#include "platform/sim/sim_platform.h"
#include "plugins/statusbar/status_bar.h"

namespace {

using namespace marlet;

using marlet::fuzz::check;

void checkColor(const Color& color) {
    for (double component : {color.red, color.green, color.blue}) {
        check(component >= 0 && component <= 1);
    }
    check(color.alpha == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SimPlatform sim;
    static MLTStatusBar plugin(sim.platform(), {});
    const std::string text(reinterpret_cast<const char*>(data), size);

    const MLTInvokedUrlCommand command(List{Value(text)}, "StatusBar1", "StatusBar", "action");
    plugin.backgroundColorByHexString(command);
    plugin.backgroundColorByName(command);
    plugin._backgroundColorByHexString(text);
    checkColor(*plugin.statusBarBackgroundColor());
    checkColor(MLTStatusBar::colorFromHexDigits(text));
    if (const auto named = namedColor(text)) {
        check(named->alpha >= 0 && named->alpha <= 1);
    }
    (void)MLTStatusBar::styleForName(text);
    return 0;
}
