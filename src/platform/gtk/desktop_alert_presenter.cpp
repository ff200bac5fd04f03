/*
 * Puts an alert in front of a person or answers it from a prepared queue, depending on whether the
 * queue is empty. Both paths end in one call of the button handler, with a zero-based button index
 * and the text field's content if there is a field. The call comes after presentAlert() has
 * returned: from the dialog's response signal, or from a timer. A queue that starts with answers
 * never becomes empty, so such a presenter never shows a dialog.
 */
#include "platform/gtk/desktop_alert_presenter.h"

#include <gtk/gtk.h>

#include <memory>

#include "foundation/log.h"
#include "foundation/main_loop.h"
#include "foundation/text_rules.h"

namespace marlet {
namespace {

// What the response handler needs once show() has returned. Each dialog has its own, deleted when
// the signal connection goes.
struct ShownAlert {
    AlertPresenter::ButtonHandler onButton;
    // Null when the alert has no text field. It belongs to the dialog, so it is read before the
    // dialog is destroyed.
    GtkWidget* entry;
    std::size_t buttons;
};

}  // namespace

DesktopAlertPresenter::DesktopAlertPresenter(MainLoop& mainLoop, ParentWindow parent,
                                             std::deque<DialogAnswer> answers)
    : mainLoop_(mainLoop), parent_(std::move(parent)), answers_(std::move(answers)) {}

void DesktopAlertPresenter::presentAlert(Alert alert, ButtonHandler onButton) {
    // Both paths need at least one button: index 0 is the fallback here, and `buttons - 1` would
    // wrap round at zero. Such an alert is dropped and its handler is not called.
    if (alert.buttonTitles.empty()) {
        return;
    }
    if (answers_.empty()) {
        show(std::move(alert), std::move(onButton));
    } else {
        answer(std::move(alert), std::move(onButton));
    }
}

void DesktopAlertPresenter::answer(Alert alert, ButtonHandler onButton) {
    const DialogAnswer given = answers_.front();
    if (answers_.size() > 1) {
        answers_.pop_front();
    }
    // The first button stands when no title matches. Case is ignored, so "ok" picks index 1 of
    // Cancel and OK; of two equal titles the later one wins.
    std::size_t index = 0;
    const std::string wanted = lowercaseString(given.button);
    for (std::size_t i = 0; i < alert.buttonTitles.size(); ++i) {
        if (lowercaseString(alert.buttonTitles[i]) == wanted) {
            index = i;
        }
    }
    std::optional<std::string> text = alert.textField;
    // Text given in advance counts only for an alert with a field. Without it, the field's initial
    // text is the answer.
    if (text && given.text) {
        text = given.text;
    }
    Log::tell("Alert \"{}\": \"{}\" answered with {}{}", alert.title, alert.message,
              alert.buttonTitles[index], text ? " \"" + *text + "\"" : std::string());
    // As with a person at the screen, the answer comes after the alert has been presented; on a
    // timer of its own, so that it also comes while a posted task waits on the page.
    mainLoop_.postAfter(MainLoop::Duration::zero(), [onButton = std::move(onButton), index, text = std::move(text)]() mutable {
        onButton(index, std::move(text));
    });
}

void DesktopAlertPresenter::show(Alert alert, ButtonHandler onButton) {
    // The page waits, and may not even finish loading, until someone answers: on a private
    // display nobody can.
    Log::tell(
        "Alert \"{}\": \"{}\" waits for an answer (--dialog-answer OK answers the page's dialogs "
        "without showing them)",
        alert.title, alert.message);
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), alert.title.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (GtkWindow* parent = parent_ ? parent_() : nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    }
    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    GtkWidget* label = gtk_label_new(alert.message.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_container_set_border_width(GTK_CONTAINER(content), 12);
    gtk_box_set_spacing(GTK_BOX(content), 8);
    gtk_container_add(GTK_CONTAINER(content), label);
    GtkWidget* entry = nullptr;
    if (alert.textField) {
        entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), alert.textField->c_str());
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_container_add(GTK_CONTAINER(content), entry);
    }
    // The index serves as the response id. GTK's own responses are negative, so the two cannot be
    // confused.
    for (std::size_t i = 0; i < alert.buttonTitles.size(); ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.buttonTitles[i].c_str(),
                              static_cast<gint>(i));
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);

    auto* shown = new ShownAlert{std::move(onButton), entry, alert.buttonTitles.size()};
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, ShownAlert* state) {
            // Any other response is the window being closed.
            const std::size_t index =
                response >= 0 ? static_cast<std::size_t>(response) : state->buttons - 1;
            std::optional<std::string> text;
            if (state->entry != nullptr) {
                text = gtk_entry_get_text(GTK_ENTRY(state->entry));
            }
            // The handler is called before the dialog goes.
            AlertPresenter::ButtonHandler handler = std::move(state->onButton);
            if (handler) {
                handler(index, std::move(text));
            }
            // This also ends the signal connection, which deletes `state`: neither may be used
            // afterwards.
            gtk_widget_destroy(GTK_WIDGET(self));
        }),
        shown, [](gpointer data, GClosure*) { delete static_cast<ShownAlert*>(data); },
        GConnectFlags{});
    gtk_widget_show_all(dialog);
}

}  // namespace marlet
