#pragma once

#include <memory>

namespace marlet {

class UrlProtocolClass;

// The URL-loading system's registered protocol classes: a web view's request is offered to
// them, the class registered last first. Thread-safe.
class UrlProtocolRegistry {
  public:
    virtual ~UrlProtocolRegistry() = default;

    // Registering a class that is already registered changes nothing.
    virtual void registerClass(std::shared_ptr<const UrlProtocolClass> protocolClass) = 0;
};

}  // namespace marlet
