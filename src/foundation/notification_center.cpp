/*
 * Delivers notifications through a registry that maps each name to its entries in subscription
 * order. The center owns the registry while tokens refer to it weakly, and an entry is shared by
 * its token, the registry and any delivery in progress. Unsubscribing therefore takes two steps: a
 * flag on the entry stops deliveries that already hold it, and removal from the registry hides it
 * from later ones.
 */
#include "foundation/notification_center.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace marlet {

struct NotificationCenter::Entry {
    Entry(std::string entryName, const void* entrySender, Handler entryHandler)
        : name(std::move(entryName)), sender(entrySender), handler(std::move(entryHandler)) {}

    const std::string name;
    const void* const sender;
    const Handler handler;
    // Atomic because post() reads it without the registry's mutex while reset() may clear it on
    // another thread.
    std::atomic<bool> subscribed{true};
};

struct NotificationCenter::Registry {
    std::mutex mutex;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Entry>>> observers;

    // Entries are matched by pointer, so equal subscriptions stay distinct. The calling token
    // still holds the entry, so its handler is not destroyed under the mutex.
    void remove(const std::shared_ptr<Entry>& entry) {
        std::lock_guard lock(mutex);
        const auto found = observers.find(entry->name);
        if (found == observers.end()) {
            return;
        }
        auto& list = found->second;
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        if (list.empty()) {
            observers.erase(found);
        }
    }
};

NotificationCenter::Token::Token(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
    : registry_(std::move(registry)), entry_(std::move(entry)) {}

NotificationCenter::Token& NotificationCenter::Token::operator=(Token&& other) noexcept {
    // Without this test, assigning a token to itself would end its own subscription.
    if (this != &other) {
        reset();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

NotificationCenter::Token::~Token() {
    reset();
}

void NotificationCenter::Token::reset() {
    if (!entry_) {
        return;
    }
    // Comes before the removal: a snapshot taken earlier still lists the entry, and only the flag
    // can stop it there.
    entry_->subscribed = false;
    // The lock fails once the center is gone, and then there is nothing to remove from.
    if (const auto registry = registry_.lock()) {
        registry->remove(entry_);
    }
    entry_.reset();
    registry_.reset();
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* sender,
                                                          Handler handler) {
    // The name is copied here because the registry key below takes the original by move.
    auto entry = std::make_shared<Entry>(name, sender, std::move(handler));
    {
        std::lock_guard lock(registry_->mutex);
        registry_->observers[std::move(name)].push_back(entry);
    }
    return Token(registry_, std::move(entry));
}

void NotificationCenter::post(const Notification& notification) const {
    // Deliver from a snapshot, outside the lock: handlers may post, subscribe or unsubscribe.
    // The snapshot also keeps each handler alive while it runs, even if it unsubscribes itself.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(registry_->mutex);
        const auto found = registry_->observers.find(notification.name);
        if (found == registry_->observers.end()) {
            return;
        }
        for (const auto& entry : found->second) {
            if (entry->sender == nullptr || entry->sender == notification.sender) {
                targets.push_back(entry);
            }
        }
    }
    for (const auto& entry : targets) {
        // Tested just before each call, so a handler can still cancel one that comes later in the
        // same snapshot.
        if (entry->subscribed) {
            entry->handler(notification);
        }
    }
}

void NotificationCenter::post(std::string name, const void* sender,
                              std::optional<Value> userInfo) const {
    post(Notification{std::move(name), sender, std::move(userInfo)});
}

}  // namespace marlet
