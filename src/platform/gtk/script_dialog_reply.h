#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>

namespace marlet {

// A dialog the page waits on: answered and closed once, by the completion or, if the answer
// is dropped unanswered, when the last copy goes (alert returns, confirm is false, prompt is
// null).
class ScriptDialogReply {
  public:
    explicit ScriptDialogReply(WebKitScriptDialog* dialog)
        : dialog_(webkit_script_dialog_ref(dialog)) {}
    ~ScriptDialogReply() {
        close();
        webkit_script_dialog_unref(dialog_);
    }
    ScriptDialogReply(const ScriptDialogReply&) = delete;
    ScriptDialogReply& operator=(const ScriptDialogReply&) = delete;

    void confirm(bool confirmed) {
        if (!closed_) {
            webkit_script_dialog_confirm_set_confirmed(dialog_, confirmed ? TRUE : FALSE);
        }
        close();
    }
    void prompt(const std::optional<std::string>& text) {
        if (!closed_ && text) {
            webkit_script_dialog_prompt_set_text(dialog_, text->c_str());
        }
        close();
    }
    void close() {
        if (!std::exchange(closed_, true)) {
            webkit_script_dialog_close(dialog_);
        }
    }

  private:
    WebKitScriptDialog* dialog_;
    bool closed_ = false;
};

}  // namespace marlet
