/*
 * Compares the configuration file with two fixed tables, one of element names and one of
 * preferences with the kind of value each takes, and gathers a line of text for each mismatch.
 * checkConfigFile sends the file's XML events to a fresh MLTConfigCheck; preference() looks a name
 * up with findPreference and lets valueProblem judge its value. Unknown names and mistyped choices
 * go through nearestName, an edit-distance search, for a hint. Two flags and the open feature's
 * name are carried from event to event, and didEndDocument combines the flags, so one checker
 * object serves one reading.
 */
#include "shell/config_check.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "foundation/text_rules.h"

namespace marlet {
namespace {

// What a preference's value may be, as the reader of that preference reads it.
enum class Kind { Boolean, Number, Colour, BarColour, OneOf, NameList, Text };

// The views point at string literals, so a row owns no text and its name stays valid for the whole
// run.
struct KnownPreference {
    std::string_view name;
    Kind kind;
    // For OneOf and NameList: the values, compared without regard to case.
    std::vector<std::string_view> values = {};
};

// Shared by both engine preferences, so that they accept the same names.
const std::vector<std::string_view> kEngines = {"MLTWKWebViewEngine", "MLTUIWebViewEngine"};

// Every preference a part of Marlet reads (docs/config-reference.md lists them).
const std::vector<KnownPreference>& knownPreferences() {
    // Built on the first call and unchanged afterwards, which is why findPreference may hand out
    // pointers to its rows.
    static const std::vector<KnownPreference> known = {
        {"MarletWebViewEngine", Kind::OneOf, kEngines},
        {"MarletDefaultWebViewEngine", Kind::OneOf, kEngines},
        {"BackgroundColor", Kind::Colour},
        {"ErrorUrl", Kind::Text},
        {"OverrideUserAgent", Kind::Text},
        {"AppendUserAgent", Kind::Text},
        {"BackupWebStorage", Kind::OneOf, {"cloud", "local"}},
        {"AllowInlineMediaPlayback", Kind::Boolean},
        {"SuppressesIncrementalRendering", Kind::Boolean},
        {"MediaPlaybackAllowsAirPlay", Kind::Boolean},
        {"AutoInjectMarlet", Kind::Boolean},
        {"AudioCanMix", Kind::Boolean},
        {"KeyboardDisplayRequiresUserAction", Kind::Boolean},
        {"DisallowOverscroll", Kind::Boolean},
        {"MinimumFontSize", Kind::Number},
        {"AllowLinkPreview", Kind::Boolean},
        {"ScrollEnabled", Kind::Boolean},
        {"AllowBackForwardNavigationGestures", Kind::Boolean},
        {"KeyboardResize", Kind::Boolean},
        {"EnableViewportScale", Kind::Boolean},
        {"MediaPlaybackRequiresUserAction", Kind::Boolean},
        {"GapBetweenPages", Kind::Number},
        {"PageLength", Kind::Number},
        {"UIWebViewDecelerationSpeed", Kind::OneOf, {"normal", "fast"}},
        {"PaginationMode",
         Kind::OneOf,
         {"unpaginated", "lefttoright", "toptobottom", "bottomtotop", "righttoleft"}},
        {"PaginationBreakingMode", Kind::OneOf, {"page", "column"}},
        {"SuppressesLongPressGesture", Kind::Boolean},
        {"Suppresses3DTouchGesture", Kind::Boolean},
        {"iosPersistentFileLocation", Kind::OneOf, {"compatibility", "library"}},
        {"iosExtraFileSystems",
         Kind::NameList,
         {"library", "library-nosync", "documents", "documents-nosync", "cache", "bundle", "root"}},
        {"AutoHideSplashScreen", Kind::Boolean},
        {"SplashScreenDelay", Kind::Number},
        {"FadeSplashScreen", Kind::Boolean},
        {"FadeSplashScreenDuration", Kind::Number},
        {"ShowSplashScreenSpinner", Kind::Boolean},
        {"TopActivityIndicator", Kind::OneOf, {"gray", "white", "whiteLarge"}},
        {"StatusBarOverlaysWebView", Kind::Boolean},
        {"StatusBarStyle",
         Kind::OneOf,
         {"default", "lightcontent", "blacktranslucent", "blackopaque"}},
        {"StatusBarBackgroundColor", Kind::BarColour},
        {"StatusBarDefaultScrollToTop", Kind::Boolean},
        // The player's window (marlet run --player, a game's package).
        {"PlayerWindowSize", Kind::Text},
        {"PlayerFullscreen", Kind::Boolean},
    };
    return known;
}

// The elements of config.xml: those Marlet reads and the widget's own descriptive ones.
const std::vector<std::string_view> kKnownElements = {
    "widget", "content",     "preference", "feature", "param",  "allow-navigation",
    "allow-intent", "access", "name",       "description", "author", "icon", "license",
};

// Ignores case, as the parser does when it lowercases preference names before storing them. The
// null result is what preference() takes as "unknown".
const KnownPreference* findPreference(std::string_view name) {
    const std::string lower = lowercaseString(name);
    for (const auto& known : knownPreferences()) {
        if (lowercaseString(known.name) == lower) {
            return &known;
        }
    }
    return nullptr;
}

// Levenshtein distance, kept in a single row: after step i, row[j] is the cost of turning the
// first i letters of a into the first j of b. With an empty a the starting row stands and the
// result is b.size(). Swapped neighbours cost 2, so "contnet" is 2 away from "content". Case
// counts here, so nearestName lowercases both sides first.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which the inner loop has overwritten by the
        // time it is needed.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The cheapest of dropping a letter of a, adding a letter of b, or going on from the
            // diagonal, which costs 1 only when the two letters differ.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The hint starts with a space so that callers can append it straight to their message; without a
// likely name it adds nothing.
std::string suggestion(std::string_view name, const std::vector<std::string_view>& known) {
    const std::string nearest = nearestName(name, known);
    return nearest.empty() ? std::string() : fmt::format(" (did you mean {}?)", nearest);
}

// Accepts the words in any case, so "YES" passes. Other text is reported even though boolValue
// still makes a true or false of it.
bool isBooleanWord(std::string_view value) {
    static constexpr std::array<std::string_view, 6> kWords = {"true", "false", "yes",
                                                               "no",   "1",     "0"};
    const std::string lower = lowercaseString(value);
    return std::find(kWords.begin(), kWords.end(), lower) != kWords.end();
}

std::string joined(const std::vector<std::string_view>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The first value is tested for first, so a single value gets no separator. Three values
        // read "gray, white or whiteLarge".
        text += i == 0 ? "" : i + 1 == values.size() ? " or " : ", ";
        text += values[i];
    }
    return text;
}

// Both sides are lowercased because the tables hold mixed-case values such as "whiteLarge".
bool isOneOf(std::string_view value, const std::vector<std::string_view>& values) {
    const std::string lower = lowercaseString(value);
    return std::any_of(values.begin(), values.end(),
                       [&](std::string_view known) { return lowercaseString(known) == lower; });
}

// What is wrong with the value, or "" when it is one the preference takes.
std::string valueProblem(const KnownPreference& preference, std::string_view value) {
    // Each problem is a phrase that begins with a verb, because preference() prints it right after
    // name="value".
    switch (preference.kind) {
        case Kind::Boolean:
            if (isBooleanWord(value)) {
                return {};
            }
            return fmt::format("is not true or false (it reads as {})",
                               boolValue(value) ? "true" : "false");
        case Kind::Number:
            // The whole value must match, with white space allowed around it: "3.", "-.5" and
            // "1e3" pass, while "12px" and an empty value do not.
            if (RE2::FullMatch(value, R"(\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*)")) {
                return {};
            }
            return fmt::format("is not a number (it reads as {})", floatValue(value));
        case Kind::Colour:
            // The short form needs "#"; the long ones take "#" or "0x", with two optional digits
            // in front of the six. So "#FFF", "0x112233" and "#80112233" pass, but "0xFFF" and
            // "#FFFF" do not.
            if (RE2::FullMatch(value, R"((?i)#[0-9A-F]{3}|(0x|#)([0-9A-F]{2})?[0-9A-F]{6})")) {
                return {};
            }
            return "is not a colour (#RGB, #RRGGBB or #AARRGGBB): no colour is set";
        case Kind::BarColour:
            // Narrower than Kind::Colour: neither the short form, nor "0x", nor eight digits.
            if (RE2::FullMatch(value, R"((?i)#[0-9A-F]{6})")) {
                return {};
            }
            return "is not a colour #RRGGBB";
        case Kind::OneOf:
            if (isOneOf(value, preference.values)) {
                return {};
            }
            return fmt::format("is not {}{}", joined(preference.values),
                               suggestion(value, preference.values));
        // Reports the unknown names together. "library, foo,,bar" yields "foo, bar": spaces around
        // a name are cut off, and empty pieces are skipped.
        case Kind::NameList: {
            std::string unknown;
            std::string_view rest = value;
            while (!rest.empty()) {
                const std::size_t comma = rest.find(',');
                std::string_view name = rest.substr(0, comma);
                while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
                while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
                if (!name.empty() && !isOneOf(name, preference.values)) {
                    unknown += (unknown.empty() ? "" : ", ") + std::string(name);
                }
                // The last piece has no comma after it. npos + 1 would wrap to 0 and give the same
                // text again without end, so the rest is emptied explicitly.
                rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            }
            if (unknown.empty()) {
                return {};
            }
            return fmt::format("names {}, which is not one of {}", unknown,
                               joined(preference.values));
        }
        // Free text: there is nothing to compare it with.
        case Kind::Text:
            return {};
    }
    return {};
}

}  // namespace

// On a tie the earlier candidate wins, since only a strictly smaller distance replaces the best.
// An empty list gives "".
std::string nearestName(std::string_view name, const std::vector<std::string_view>& known) {
    const std::string lower = lowercaseString(name);
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : known) {
        const std::size_t distance = editDistance(lower, lowercaseString(candidate));
        // An empty best means that no candidate has been taken yet, so the first one is taken
        // whatever its distance.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // A typo: a few letters wrong, and never most of the word.
    const std::size_t allowed = std::min<std::size_t>(3, (lower.size() + 2) / 3);
    // The limit grows with the name's length: 1 for up to three letters, 2 for four to six, 3 from
    // seven on. "contnet" may thus differ by 3 and finds "content" at 2. An empty name allows 0
    // and gets no suggestion.
    return !best.empty() && bestDistance <= allowed ? std::string(best) : std::string();
}

std::vector<std::string> checkConfigFile(const std::filesystem::path& file) {
    MLTConfigCheck check;
    // Findings gathered before the reading broke off are dropped along with the checker.
    if (readXmlFile(file, check) != XmlReadResult::Completed) {
        return {};
    }
    return check.findings();
}

void MLTConfigCheck::didStartElement(std::string_view name, const XmlAttributes& attributes) {
    // Element names must match exactly, as in the parser's grammar: <Preference> is reported, and
    // since nearestName ignores case, "preference" is suggested at distance 0.
    if (std::find(kKnownElements.begin(), kKnownElements.end(), name) == kKnownElements.end()) {
        findings_.push_back(fmt::format("config.xml: unknown element <{}>, ignored{}", name,
                                        suggestion(name, kKnownElements)));
        return;
    }
    if (name == "preference") {
        preference(attributes);
    } else if (name == "feature") {
        // An empty string stands for "not inside a feature", so the params of a feature without a
        // name are passed over.
        featureName_ = lowercaseString(attributes.find("name").value_or(""));
    } else if (name == "param" && !featureName_.empty()) {
        const auto paramName = attributes.find("name");
        const auto value = attributes.find("value");
        // The feature's own name plays no part; the class name decides, and it must match exactly.
        // A missing value compares unequal to the text, so it needs no test of its own.
        if (paramName && lowercaseString(*paramName) == "ios-package" &&
            value == "MLTIntentAndNavigationFilter") {
            navigationFilter_ = true;
        }
    }
}

void MLTConfigCheck::didEndElement(std::string_view name) {
    // Without this, a param after the closing tag would still count as the feature's.
    if (name == "feature") {
        featureName_.clear();
    }
}

void MLTConfigCheck::preference(const XmlAttributes& attributes) {
    const auto name = attributes.find("name");
    const auto value = attributes.find("value");
    if (!name) {
        return;  // the reader says so itself
    }
    // The name is settled first, because the kind of value to expect comes from its row in the
    // table.
    const KnownPreference* known = findPreference(*name);
    if (known == nullptr) {
        std::vector<std::string_view> names;
        for (const auto& preference : knownPreferences()) {
            names.push_back(preference.name);
        }
        findings_.push_back(fmt::format("config.xml: unknown preference '{}', ignored{}", *name,
                                        suggestion(*name, names)));
        return;
    }
    // The parser takes a preference without a value as a removal, so there is no value to judge.
    if (!value) {
        return;
    }
    if (lowercaseString(known->name) == "marletwebviewengine") {
        // Assigned rather than only ever set, so a later entry overrides an earlier one, as it
        // does in the parser's settings.
        modernEngine_ = *value == "MLTWKWebViewEngine";
    }
    // The message shows the table's spelling of the name. StatusBarStyle="lightcontnet" is
    // followed by "is not default, lightcontent, blacktranslucent or blackopaque (did you mean
    // lightcontent?)".
    if (const std::string problem = valueProblem(*known, *value); !problem.empty()) {
        findings_.push_back(
            fmt::format("config.xml: {}=\"{}\" {}", known->name, *value, problem));
    }
}

void MLTConfigCheck::didEndDocument() {
    // Judged only at the end, because the engine preference and the filter's feature may come in
    // either order.
    if (modernEngine_ && !navigationFilter_) {
        findings_.push_back(
            "config.xml: no IntentAndNavigationFilter feature: without a plugin that judges "
            "navigations only file URLs load, and the modern engine's start page on the local "
            "server does not. Add <feature name=\"IntentAndNavigationFilter\"><param "
            "name=\"ios-package\" value=\"MLTIntentAndNavigationFilter\" /><param name=\"onload\" "
            "value=\"true\" /></feature> and <allow-navigation href=\"http://localhost:8080/*\" />");
    }
}

}  // namespace marlet
