#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/application_delegate.h"
#include "platform/platform.h"

namespace marlet {

class MLTViewController;
class Window;

// The framework's application delegate: sets up the shared URL cache, which it empties on
// memory warnings, makes the window with the root view controller and announces URLs the
// application is asked to open. The cookie policy (accept always) belongs to the platform's
// URL loading, which the core does not contain: a platform sets it when it makes its web views.
class MLTAppDelegate : public ApplicationDelegate {
  public:
    // Orientations the window may take: all four.
    static constexpr std::uint32_t kAllOrientations = 30;
    // The shared URL cache.
    static constexpr std::uint64_t kURLCacheMemoryCapacity = 8388608;
    static constexpr std::uint64_t kURLCacheDiskCapacity = 33554432;
    static constexpr const char* kURLCacheDiskPath = "nsurlcache";

    explicit MLTAppDelegate(const Platform& platform);

    bool applicationDidFinishLaunchingWithOptions(const Dictionary& launchOptions) override;
    bool applicationOpenURL(const std::optional<Url>& url,
                            const std::optional<std::string>& sourceApplication,
                            const std::optional<Value>& annotation) override;
    std::uint32_t applicationSupportedInterfaceOrientationsForWindow(const Window* window) override;
    void applicationDidReceiveMemoryWarning() override;

    const std::shared_ptr<Window>& window() const { return window_; }
    void setWindow(std::shared_ptr<Window> window) { window_ = std::move(window); }
    const std::shared_ptr<MLTViewController>& viewController() const { return viewController_; }
    void setViewController(std::shared_ptr<MLTViewController> controller) {
        viewController_ = std::move(controller);
    }

  protected:
    const Platform& platform() const { return platform_; }

  private:
    Platform platform_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<MLTViewController> viewController_;
};

}  // namespace marlet
