#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/pasteboard.h"

typedef struct _GtkClipboard GtkClipboard;

namespace marlet {

// The desktop's clipboard. Reading another application's clipboard is asynchronous in GTK, so
// the text is fetched whenever the clipboard changes hands and string() answers from that
// copy without waiting (a wait would run a nested main loop inside a caller's handler).
// Watching starts once the main loop is idle, off the application's start-up path (the first
// contact with the clipboard costs a round trip to the display server), or at first use.
class DesktopPasteboard final : public Pasteboard {
  public:
    DesktopPasteboard();
    ~DesktopPasteboard() override;
    DesktopPasteboard(const DesktopPasteboard&) = delete;
    DesktopPasteboard& operator=(const DesktopPasteboard&) = delete;

    std::optional<std::string> string() const override;
    // Every type is written as the clipboard's plain text: the only type the framework writes
    // is "public.text".
    void setValue(std::string value, std::string forPasteboardType) override;

  private:
    struct State {
        std::optional<std::string> text;
    };

    // Lazy set-up, also from string(): the members it sets are mutable.
    void watch() const;
    void refresh() const;

    mutable GtkClipboard* clipboard_ = nullptr;
    mutable unsigned long ownerChangeHandler_ = 0;
    mutable unsigned idleSource_ = 0;
    // Shared with the pending reads, which may finish after the pasteboard is gone.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace marlet
