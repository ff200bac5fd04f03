#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/value.h"

namespace marlet {

struct Notification {
    std::string name;
    // Identity of the object that posted it; compared, never dereferenced.
    const void* sender = nullptr;
    std::optional<Value> userInfo;
};

// Named notifications delivered synchronously, on the posting thread, to the observers of that
// name in the order they subscribed. Observers may subscribe and unsubscribe from any thread,
// also from inside a delivery.
class NotificationCenter {
    struct Registry;
    struct Entry;

  public:
    using Handler = std::function<void(const Notification&)>;

    // Keeps a subscription alive; destroying or resetting it unsubscribes. Once reset() has
    // returned, no new delivery to the handler begins (one already running on another thread
    // may still finish). Safe to outlive its center.
    class Token {
      public:
        Token() = default;
        Token(Token&& other) noexcept = default;
        Token& operator=(Token&& other) noexcept;
        ~Token();
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

        void reset();
        bool active() const { return entry_ != nullptr; }

      private:
        friend class NotificationCenter;
        Token(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry);

        std::weak_ptr<Registry> registry_;
        std::shared_ptr<Entry> entry_;
    };

    // The process-wide center.
    static NotificationCenter& defaultCenter();

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // With a sender, only notifications posted by that sender are delivered; with nullptr, all.
    [[nodiscard]] Token addObserver(std::string name, const void* sender, Handler handler);

    // Observers added during a delivery first see the next notification.
    void post(const Notification& notification) const;
    void post(std::string name, const void* sender = nullptr,
              std::optional<Value> userInfo = std::nullopt) const;

  private:
    std::shared_ptr<Registry> registry_;
};

}  // namespace marlet
