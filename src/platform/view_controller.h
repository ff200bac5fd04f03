#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/geometry.h"
#include "platform/view.h"

namespace marlet {

class ViewFactory;

// The platform's view controller: manages one view, loaded on first use, and receives the
// view's life-cycle calls from the window that shows it. Subclasses extend the calls and run
// the base handling first.
class ViewController {
  public:
    explicit ViewController(ViewFactory& views) : views_(views) {}
    virtual ~ViewController() = default;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // Loads the view on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return view_ != nullptr; }

    // Makes a plain view the size of the main screen.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void viewWillTransitionToSize(Size /*size*/) {}
    virtual void viewDidUnload() {}
    // The base handling counts the warnings that reach it; a platform may free caches here.
    virtual void didReceiveMemoryWarning() { ++memoryWarningsHandled_; }
    int memoryWarningsHandled() const { return memoryWarningsHandled_; }

    // The application is about to terminate, having left the foreground: calls done (on the
    // main thread) once what the controller's content did on leaving has been handed to where
    // it is kept, so that what runs at termination (a backup) finds it. The platform may go on
    // without waiting for longer than it allows. The base calls done at once.
    virtual void settleBeforeTermination(std::function<void()> done) { done(); }
    // The application ends at once, its display gone: neither the main loop nor the page will
    // run again. Keeps, on the calling thread and in bounded time, what can be kept without
    // them. The base keeps nothing.
    virtual void departWithoutDisplay() {}

    // Mask of the platform's orientation bits (portrait 2, upside down 4, landscape 8 and 16).
    virtual std::uint32_t supportedInterfaceOrientations() const { return 30; }
    virtual bool shouldAutorotate() const { return true; }
    // What the status bar shows while this controller decides its appearance.
    virtual bool prefersStatusBarHidden() const { return false; }
    virtual int preferredStatusBarStyle() const { return 0; }

  protected:
    void setView(std::shared_ptr<View> view) { view_ = std::move(view); }
    ViewFactory& views() const { return views_; }

  private:
    ViewFactory& views_;
    std::shared_ptr<View> view_;
    int memoryWarningsHandled_ = 0;
};

}  // namespace marlet
