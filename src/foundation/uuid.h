#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marlet {

class Uuid {
  public:
    // A new random (version 4) UUID in canonical upper-case form,
    // e.g. "1B4E28BA-2FA1-41D2-883F-0016D3CCA427".
    static std::string randomString();
    // The name-based (version 5, SHA-1) UUID of the name within the namespace, given as a UUID
    // text; the same for the same two every time. Nullopt when the namespace is not a UUID.
    static std::optional<std::string> nameBasedString(std::string_view namespaceUuid,
                                                      std::string_view name);
};

}  // namespace marlet
