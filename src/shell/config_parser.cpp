/*
 * Turns the configuration file's element events into settings, plugin entries and a start page,
 * using a small table that maps an element name to the member function storing its attributes. The
 * open feature's name links events: feature() sets it, param() files plugin classes and start-up
 * names under it, and the end tag clears it. A later preference, plugin class or content element
 * replaces an earlier one, while start-up names are appended in file order.
 */
#include "shell/config_parser.h"

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/text_rules.h"
#include "shell/configuration_error.h"

namespace marlet {

// The grammar: rows are tried in order and the first whose element matches and whose
// condition holds applies. Elements not listed (access, allow-navigation, ...) are ignored.
struct MLTConfigParser::GrammarRow {
    std::string_view element;
    bool onlyInsideFeature;
    void (MLTConfigParser::*apply)(const XmlAttributes&);
};

const MLTConfigParser::GrammarRow MLTConfigParser::kGrammar[] = {
    {"preference", false, &MLTConfigParser::preference},
    {"feature", false, &MLTConfigParser::feature},
    {"param", true, &MLTConfigParser::param},
    {"content", false, &MLTConfigParser::content},
};

void MLTConfigParser::didStartElement(std::string_view name, const XmlAttributes& attributes) {
    for (const auto& row : kGrammar) {
        // A param outside a named feature matches no row and is ignored. param() relies on this,
        // since it dereferences featureName_ without a test.
        if (row.element == name && (!row.onlyInsideFeature || featureName_)) {
            (this->*row.apply)(attributes);
            return;
        }
    }
}

void MLTConfigParser::didEndElement(std::string_view name) {
    if (name == "feature")
        featureName_.reset();
}

void MLTConfigParser::parseErrorOccurred(std::uint64_t line, std::uint64_t column,
                                    std::string_view reason) {
    // The fixed message, then what is wrong there.
    throw ConfigurationError(
        fmt::format("config.xml parse error line {} col {}: {}", line, column, reason));
}

void MLTConfigParser::preference(const XmlAttributes& attributes) {
    const auto name = attributes.find("name");
    if (!name) {
        Log::line("config.xml: ignoring a preference without a name.");
        return;
    }
    // Lowercased so that spellings differing only in case share one entry.
    std::string key = lowercaseString(*name);
    // Without a value the preference is removed, as storing "none" under a key does.
    if (const auto value = attributes.find("value")) {
        settings_.insert_or_assign(std::move(key), std::string(*value));
    } else {
        settings_.erase(key);
    }
}

void MLTConfigParser::feature(const XmlAttributes& attributes) {
    const auto name = attributes.find("name");
    // A feature without a name leaves this unset, so its params are skipped.
    featureName_ = name ? std::optional(lowercaseString(*name)) : std::nullopt;
}

void MLTConfigParser::param(const XmlAttributes& attributes) {
    const auto name = attributes.find("name");
    if (!name) {
        Log::line("config.xml: ignoring a param without a name in feature '{}'.", *featureName_);
        return;
    }
    const std::string paramName = lowercaseString(*name);
    const auto value = attributes.find("value");
    if (paramName == "ios-package") {
        if (value) {
            pluginsDict_.insert_or_assign(*featureName_, std::string(*value));
        } else {
            // As with preferences, a missing value removes what an earlier entry stored.
            pluginsDict_.erase(*featureName_);
        }
    }
    const auto onload = attributes.find("onload");
    // Takes either a param named "onload" or an onload attribute on any param, so one ios-package
    // param can both register the plugin and have it started.
    if ((paramName == "onload" && value == "true") ||
        (onload && lowercaseString(*onload) == "true")) {
        startupPluginNames_.push_back(*featureName_);
    }
}

void MLTConfigParser::content(const XmlAttributes& attributes) {
    const auto src = attributes.find("src");
    // A content element without src clears a start page set earlier.
    startPage_ = src ? std::optional<std::string>(*src) : std::nullopt;
}

}  // namespace marlet
