#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/preferences.h"
#include "foundation/xml_reader.h"

namespace marlet {

// Lower-cased feature (service) name to the plugin class that implements it.
using PluginTable = std::map<std::string, std::string, std::less<>>;

// Reads config.xml's element events into the preferences, the plugin table, the plugins to
// start at launch and the start page. One reader per reading of the file.
class MLTConfigParser : public XmlParserDelegate {
  public:
    void didStartElement(std::string_view name, const XmlAttributes& attributes) override;
    void didEndElement(std::string_view name) override;
    // Throws ConfigurationError: a malformed file stops start-up.
    void parseErrorOccurred(std::uint64_t line, std::uint64_t column,
                            std::string_view reason) override;

    PluginTable& pluginsDict() { return pluginsDict_; }
    const PluginTable& pluginsDict() const { return pluginsDict_; }
    Preferences& settings() { return settings_; }
    const Preferences& settings() const { return settings_; }
    std::optional<std::string>& startPage() { return startPage_; }
    const std::optional<std::string>& startPage() const { return startPage_; }
    std::vector<std::string>& startupPluginNames() { return startupPluginNames_; }
    const std::vector<std::string>& startupPluginNames() const { return startupPluginNames_; }

  private:
    struct GrammarRow;
    static const GrammarRow kGrammar[];

    void preference(const XmlAttributes& attributes);
    void feature(const XmlAttributes& attributes);
    void param(const XmlAttributes& attributes);
    void content(const XmlAttributes& attributes);

    std::optional<std::string> featureName_;
    PluginTable pluginsDict_;
    Preferences settings_;
    std::optional<std::string> startPage_;
    std::vector<std::string> startupPluginNames_;
};

}  // namespace marlet
