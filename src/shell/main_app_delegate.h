#pragma once

#include "shell/app_delegate.h"
#include "shell/main_view_controller.h"

namespace marlet {

// The application's delegate (the class the entry point names "AppDelegate"): its root view
// controller is a MainViewController.
class AppDelegate : public MLTAppDelegate {
  public:
    using MLTAppDelegate::MLTAppDelegate;

    bool applicationDidFinishLaunchingWithOptions(const Dictionary& launchOptions) override {
        setViewController(MLTViewController::init<MainViewController>(platform()));
        return MLTAppDelegate::applicationDidFinishLaunchingWithOptions(launchOptions);
    }
};

}  // namespace marlet
