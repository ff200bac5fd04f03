/*
 * Asks the system store for its rating prompt when the page calls requestReview, provided the
 * system version is recent enough; the page gets no reply either way.
 */
#include "plugins/review/in_app_ratings_review.h"

#include <compare>

#include "bridge/class_registry.h"
#include "foundation/log.h"
#include "foundation/text_rules.h"
#include "platform/device.h"
#include "platform/store_review.h"

namespace marlet {
namespace {

// The first system version whose store offers the prompt.
constexpr char kFirstVersionWithReview[] = "10.3";

}  // namespace

MARLET_REGISTER_PLUGIN(InAppRatingsReview);

const MLTActionTable& InAppRatingsReview::actionTable() const {
    static const auto table = MLTActionTable::of<InAppRatingsReview>(
        {{"requestReview", &InAppRatingsReview::requestReview}});
    return table;
}

void InAppRatingsReview::pluginInitialize() {
    Log::line("Initializing InAppRatingsReview plugin");
}

void InAppRatingsReview::requestReview(const MLTInvokedUrlCommand& /*command*/) {
    // Equality passes too: 10.3 itself compares as 0 and asks, while a version ordered below it
    // gives a negative result and ends silently.
    if (compareVersions(platform().device.systemVersion(), kFirstVersionWithReview) >= 0) {
        platform().storeReview.requestReview();
    }
}

}  // namespace marlet
