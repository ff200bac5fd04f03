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
class DesktopPasteboard final : public Pasteboard {
  public:
    DesktopPasteboard();
    ~DesktopPasteboard() override;
    DesktopPasteboard(const DesktopPasteboard&) = delete;
    DesktopPasteboard& operator=(const DesktopPasteboard&) = delete;

    std::optional<std::string> string() const override { return state_->text; }
    // Every type is written as the clipboard's plain text: the only type the framework writes
    // is "public.text".
    void setValue(std::string value, std::string forPasteboardType) override;

  private:
    struct State {
        std::optional<std::string> text;
    };

    void refresh();

    GtkClipboard* clipboard_;
    unsigned long ownerChangeHandler_ = 0;
    // Shared with the pending reads, which may finish after the pasteboard is gone.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace marlet
