/*
 * Logs review requests by running number, starting from 1, without showing anything.
 */
#include "platform/gtk/desktop_store_review.h"

#include "foundation/log.h"

namespace marlet {

void DesktopStoreReview::requestReview() {
    ++requests_;
    Log::tell("Review request {}: the desktop has no store review prompt.", requests_);
}

}  // namespace marlet
