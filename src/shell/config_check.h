#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_reader.h"

namespace marlet {

// Reads config.xml a second time for its author's sake: what the runtime would silently ignore
// or read otherwise than meant. Each finding is one line that names the element or preference,
// what is wrong and, where there is one, the nearest known name:
// - elements Marlet does not know (<contnet>);
// - preferences no part of Marlet reads (SplashScreenDelya: did you mean SplashScreenDelay?);
// - values a preference cannot take (StatusBarStyle="lightcontnet", BackgroundColor="navy-ish"),
//   with how the runtime reads them instead;
// - the modern engine without the navigation filter, which loads no page from the local server.
// Nothing here changes what the runtime does.
class MLTConfigCheck : public XmlParserDelegate {
  public:
    void didStartElement(std::string_view name, const XmlAttributes& attributes) override;
    void didEndElement(std::string_view name) override;
    void didEndDocument() override;

    const std::vector<std::string>& findings() const { return findings_; }

  private:
    void preference(const XmlAttributes& attributes);

    std::vector<std::string> findings_;
    std::string featureName_;
    bool modernEngine_ = false;
    bool navigationFilter_ = false;
};

// The findings for the file; none when it cannot be read or is malformed (the runtime's own
// reader says so).
std::vector<std::string> checkConfigFile(const std::filesystem::path& file);

// The known name nearest to `name` (ignoring case) when it is a likely typo of it, or "".
std::string nearestName(std::string_view name, const std::vector<std::string_view>& known);

}  // namespace marlet
