#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/value.h"

namespace marlet {

// An application (or resource) folder and its Info.plist, read once when the bundle is made.
class Bundle {
  public:
    // An application has an Info.plist; a resource bundle (a folder of files shipped inside
    // the application) usually has none.
    enum class Kind { Application, Resources };

    // A missing or unreadable Info.plist leaves the information dictionary empty and is logged
    // in one line; a resource bundle's missing one is not.
    explicit Bundle(std::string bundlePath, Kind kind = Kind::Application);

    const std::string& bundlePath() const { return bundlePath_; }
    const Dictionary& infoDictionary() const { return infoDictionary_; }
    const Value* objectForInfoDictionaryKey(std::string_view key) const;
    // The entry read as a boolean: a boolean, a number other than 0, or text by boolValue;
    // none when the entry is absent or of another kind.
    std::optional<bool> boolForInfoDictionaryKey(std::string_view key) const;

    // The path of the file or folder "name.type" (just "name" when the type is empty) in the
    // given folder of the bundle (the bundle itself when empty); nullopt when there is none, or
    // when name or folder would lead out of the bundle ("..").
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type = {},
                                               std::string_view directory = {}) const;

  private:
    std::string bundlePath_;
    Dictionary infoDictionary_;
};

}  // namespace marlet
