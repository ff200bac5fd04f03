// URLIsAllowed:logFailure: against a list of 50 entries of the kinds config.xml uses: hosts
// with and without schemes, subdomain wildcards, path prefixes, ports and custom schemes.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "foundation/url.h"
#include "policy/whitelist.h"

namespace {

using namespace marlet;

std::vector<std::string> fiftyEntries() {
    std::vector<std::string> entries = {"file://", "tel:*", "mailto:*", "sms:*", "geo:*"};
    // Each turn adds exactly one entry to the five fixed ones, so i runs from 0 to 44 and each of
    // the five kinds appears nine times.
    for (int i = 0; entries.size() < 50; ++i) {
        switch (i % 5) {
            case 0:
                entries.push_back(fmt::format("https://cdn{}.example.com/*", i));
                break;
            case 1:
                entries.push_back(fmt::format("*.partner{}.example.net", i));
                break;
            case 2:
                entries.push_back(fmt::format("https://api.example.org/v{}/*", i));
                break;
            case 3:
                entries.push_back(fmt::format("http://localhost:{}/*", 8000 + i));
                break;
            default:
                // i / 5 counts the rounds: i = 4 gives gamea and i = 44 gives gamei, the last
                // entry in the list.
                entries.push_back(fmt::format("game{}://*", static_cast<char>('a' + i / 5)));
                break;
        }
    }
    return entries;
}

// Each text must parse, because the result is dereferenced directly.
std::vector<Url> urls(std::initializer_list<std::string> texts) {
    std::vector<Url> parsed;
    for (const std::string& text : texts) {
        parsed.push_back(*Url::parse(text));
    }
    return parsed;
}

// Checks each case against the expected decision before timing, so a list that decides wrongly
// reports an error instead of a figure. The cases must not be empty, since the loop starts by
// reading the first.
void run(benchmark::State& state, const std::vector<Url>& cases, bool expected) {
    const MLTWhitelist list(fiftyEntries());
    for (const Url& url : cases) {
        if (list.URLIsAllowedLogFailure(url, false) != expected) {
            state.SkipWithError(("unexpected decision for " + url.absoluteString()).c_str());
            return;
        }
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.URLIsAllowedLogFailure(cases[next], false));
        // Steps through the cases in turn and wraps to 0 after the last, so the figure is an
        // average over the mix.
        next = next + 1 == cases.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Early, middle and last entries, network and custom schemes.
void allowedUrls(benchmark::State& state) {
    // These depend on the numbers generated above: port 8043 comes from i = 43, v42 from i = 42
    // and partner41 from i = 41.
    run(state,
        urls({"file:///var/app/www/index.html", "tel:+15551234",
              "https://cdn5.example.com/img/a.png", "https://www.partner21.example.net/x",
              "http://localhost:8043/index.html?x=1", "https://api.example.org/v42/scores",
              "gamei://level/3", "https://partner41.example.net/"}),
        true);
}

// Each passes the scheme check and then tries every pattern.
void refusedUrls(benchmark::State& state) {
    // Several are near misses: v3 is not generated because 3 % 5 selects a port entry, cdn5 is
    // listed only for https, and partner21.example.net is here just the start of a longer host.
    run(state,
        urls({"https://evil.example.com/phish", "http://localhost:9999/",
              "https://api.example.org/v3", "http://cdn5.example.com/img/a.png",
              "https://partner21.example.net.evil.io/",
              "https://a.very.long.host.name.example.org/" + std::string(200, 'p')}),
        false);
}

BENCHMARK(allowedUrls);
BENCHMARK(refusedUrls);

}  // namespace

BENCHMARK_MAIN();
