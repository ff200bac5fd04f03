// The baseline of the web view benchmark: a minimal WebKitGTK program without the framework.
// It loads the benchmark page from a file URL, answers each message the page posts on its
// "bench" channel with one evaluation, and prints the page's figures ("BENCH ..." lines) and
// the moment the page had loaded ("BENCH loaded <realtime ns>"). Any other report ends the run
// (the game page's frame rate, which asks for nothing; its "started" message is read and not
// answered). The page is a file, or a URL.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

WebKitWebView* webView = nullptr;

void evaluate(const std::string& script) {
    webkit_web_view_evaluate_javascript(webView, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

int intAt(JSCValue* array, guint index) {
    JSCValue* item = jsc_value_object_get_property_at_index(array, index);
    const int value = jsc_value_to_int32(item);
    g_object_unref(item);
    return value;
}

std::string stringAt(JSCValue* array, guint index) {
    JSCValue* item = jsc_value_object_get_property_at_index(array, index);
    char* text = jsc_value_to_string(item);
    std::string result = text;
    g_free(text);
    g_object_unref(item);
    return result;
}

void received(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer) {
    JSCValue* body = webkit_javascript_result_get_js_value(message);
    const std::string kind = stringAt(body, 0);
    if (kind == "ping") {
        evaluate("rawPong()");
    } else if (kind == "burst") {
        // Data goes into the statement as a number the program wrote, never as page text.
        evaluate("rawAnswer(" + std::to_string(intAt(body, 1)) + ")");
    } else if (kind == "report") {
        const std::string line = stringAt(body, 1);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (line.starts_with("BENCH warmup")) {
            evaluate("rawRoundTrips('roundtrips', benchSizes.roundTrips)");
        } else if (line.starts_with("BENCH roundtrips")) {
            evaluate("rawBurst(benchSizes.burst)");
        } else {
            gtk_main_quit();
        }
    }
}

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf("BENCH loaded %lld\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    evaluate("rawRoundTrips('warmup', benchSizes.warmUp)");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: raw_webkit_bench PAGE.html|URL\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_widget_set_size_request(window, 375, 667);

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(manager, "bench");
    g_signal_connect(manager, "script-message-received::bench", G_CALLBACK(received), nullptr);
    webView = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
    g_signal_connect(webView, "load-changed", G_CALLBACK(loadChanged), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webView));
    gtk_widget_show_all(window);

    const std::string page = argv[1];
    if (page.find("://") != std::string::npos) {
        webkit_web_view_load_uri(webView, page.c_str());
    } else {
        char* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
        webkit_web_view_load_uri(webView, uri);
        g_free(uri);
    }
    gtk_main();
    return 0;
}
