// Feeds arbitrary text to the URL parser (addresses the web view reports, whitelist checks,
// navigation, file URLs) strictly, leniently and as a reference resolved against the page's
// address. The text of every URL these give parses strictly to the same components, and
// percent-encoding decodes back to what was encoded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "foundation/url.h"

namespace {

using marlet::Url;

using marlet::fuzz::check;

void checkReparses(const Url& url) {
    const auto again = Url::parse(url.absoluteString());
    check(again.has_value());
    check(again->scheme() == url.scheme() && again->host() == url.host() &&
          again->port() == url.port() && again->path() == url.path() &&
          again->query() == url.query() && again->fragment() == url.fragment());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto url = Url::parse(text)) {
        checkReparses(*url);
        (void)url->filePath();
    }
    if (const auto lenient = Url::parseLenient(text)) {
        checkReparses(*lenient);
    }
    static const auto page = Url::parse("http://localhost:8080/www/levels/index.html?v=2#top");
    if (const auto resolved = page->resolve(text)) {
        checkReparses(*resolved);
    }
    check(Url::percentDecode(Url::percentEncodePath(text)) == text);
    (void)Url::percentDecode(text);
    (void)Url::fileUrl(text).filePath();
    return 0;
}
