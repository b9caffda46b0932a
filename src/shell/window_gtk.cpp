// The window on GTK 3 with WebKitGTK. Screens load from the `kuvel` scheme; the page posts to the
// `kuvel` script message handler and receives through window.__kuvel.receive.
#include "shell/window.h"

#include "base/log.h"
#include "host/identity.h"
#include "shell/resources.h"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdexcept>
#include <string>

namespace kuvel::shell {

// Window, and each call queued by onWindowThread, share this object. The destroy handler sets
// window to null, which tells queued work and the inhibitor that the widget is gone.
struct Window::Impl : std::enable_shared_from_this<Impl> {
  WindowEvents events;
  GtkApplication* application = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // Zero means no inhibitor is held; hold and release test it, so repeated calls take or drop only
  // one.
  guint inhibitCookie = 0;
  // Set by quit just before the window is destroyed; run returns it when the application exits
  // with status 0.
  int exitCode = 0;

  // Runs `work` on the window's thread, if the window still exists then.
  void onWindowThread(std::function<void(Impl&)> work) {
    struct Call {
      std::weak_ptr<Impl> impl;
      std::function<void(Impl&)> work;
    };
    // The idle source runs on the default main context, which the GTK loop drains on its thread.
    // The destroy notify frees the Call whether or not the work ran.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* call = static_cast<Call*>(data);
          // Once the Impl is destroyed or its window widget is gone, the work is skipped instead
          // of touching those objects.
          if (auto impl = call->impl.lock(); impl && impl->window) call->work(*impl);
          return G_SOURCE_REMOVE;
        },
        new Call{weak_from_this(), std::move(work)}, [](gpointer data) { delete static_cast<Call*>(data); });
  }
};

namespace {

void serveScheme(WebKitURISchemeRequest* request, gpointer) {
  const Resource* resource = findResource(webkit_uri_scheme_request_get_path(request));
  if (!resource) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such resource");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(resource->bytes.data(), static_cast<gssize>(resource->bytes.size()), nullptr);
  // Only the part before any ';' is passed, so "text/html; charset=utf-8" becomes "text/html".
  const std::string mime(resource->mime.substr(0, resource->mime.find(';')));
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(resource->bytes.size()), mime.c_str());
  g_object_unref(stream);
}

// The window shows the embedded screens and nothing else: a link, a script or a redirect that
// leads anywhere else is refused, and so is every new window.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Responses are left to WebKit's default handling; only navigations and new-window requests are
  // judged here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string target = uri ? uri : "";
  // Only a navigation action can pass, so a new-window request is refused even for an embedded
  // screen address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isEmbeddedScreen(target)) return FALSE;
  // The address is cut to 200 characters before it is logged.
  logLine(LogLevel::Warn, "window: refused to open " + target.substr(0, 200));
  webkit_policy_decision_ignore(decision);
  // Returning TRUE tells WebKit this handler made the decision, here to ignore the request.
  return TRUE;
}

void pageMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  // Only the embedded screens speak to the core.
  const gchar* shown = webkit_web_view_get_uri(impl->view);
  // The view's current address is checked, so messages that arrive while any other page is shown
  // are dropped.
  if (!shown || !isEmbeddedScreen(shown)) {
    logLine(LogLevel::Warn, "window: a bridge message from a page that is not one of the screens was ignored");
    return;
  }
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  // The text is copied into the std::string the callback takes, before g_free releases it.
  if (impl->events.message) impl->events.message(text);
  g_free(text);
}

gboolean closeRequested(GtkWidget*, GdkEvent*, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  // With no mayClose guard set, the window always closes.
  const bool allowed = !impl->events.mayClose || impl->events.mayClose();
  return allowed ? FALSE : TRUE; // TRUE stops the close
}

void activate(GtkApplication* application, gpointer data) {
  auto* impl = static_cast<Window::Impl*>(data);
  WebKitWebContext* context = webkit_web_context_get_default();
  // One local single-page app: no caches sized for browsing.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The scheme and its security flags are registered on the default context before the view
  // exists, so the first load of kScreensAddress can use them.
  webkit_web_context_register_uri_scheme(context, "kuvel", serveScheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "kuvel");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kuvel");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The signal detail matches the handler name that the page posts to through
  // window.webkit.messageHandlers.kuvel.
  g_signal_connect(content, "script-message-received::kuvel", G_CALLBACK(pageMessage), impl);
  webkit_user_content_manager_register_script_message_handler(content, "kuvel");
  impl->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_signal_connect(impl->view, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  // The screens never go back to an earlier page, and drawing them in software halves the web
  // process: the compositor's GL buffers held about 100 MB for flat, mostly still screens.
  WebKitSettings* settings = webkit_web_view_get_settings(impl->view);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings, FALSE);

  impl->window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(impl->window), host::kWindowTitle);
  gtk_widget_set_name(impl->window, host::kWindowLabel);
  gtk_window_set_default_size(GTK_WINDOW(impl->window), host::kWindowWidth, host::kWindowHeight);
  gtk_window_set_resizable(GTK_WINDOW(impl->window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(impl->window), TRUE);
  // delete-event fires both for a user close and for close(), so the guard decides in both cases.
  g_signal_connect(impl->window, "delete-event", G_CALLBACK(closeRequested), impl);
  // Clearing window lets queued calls see that the widget is gone. Destroying the last application
  // window also ends g_application_run.
  g_signal_connect(impl->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) { static_cast<Window::Impl*>(data)->window = nullptr; }), impl);
  gtk_container_add(GTK_CONTAINER(impl->window), GTK_WIDGET(impl->view));
  webkit_web_view_load_uri(impl->view, std::string(kScreensAddress).c_str());
  gtk_widget_show_all(impl->window);
}

} // namespace

Window::Window(WindowEvents events) : impl_(std::make_shared<Impl>()) { impl_->events = std::move(events); }

Window::~Window() {
  if (impl_->application) g_object_unref(impl_->application);
}

int Window::run() {
  // gtk_init_check returns false when no display can be opened, and run turns that into the
  // documented exception.
  if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display to open the window on");
  impl_->application = gtk_application_new(host::kIdentifier, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(impl_->application, "activate", G_CALLBACK(activate), impl_.get());
  const int status = g_application_run(G_APPLICATION(impl_->application), 0, nullptr);
  // A non-zero status from the application wins. Otherwise run returns the code given to quit, or
  // 0 if quit was never called.
  return status != 0 ? status : impl_->exitCode;
}

void Window::deliver(std::string message) {
  impl_->onWindowThread([message = std::move(message)](Impl& impl) {
    // The message is encoded as a JSON string literal, so quotes and newlines survive: a"b is
    // passed as receive("a\"b"). The guard turns delivery into a no-op until the page defines
    // window.__kuvel.
    const std::string script = "window.__kuvel && window.__kuvel.receive(" + boost::json::serialize(boost::json::string(message)) + ")";
    // No callback is given, so the result and any script error are discarded.
    webkit_web_view_evaluate_javascript(impl.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr, nullptr);
  });
}

void Window::present() {
  impl_->onWindowThread([](Impl& impl) {
    gtk_window_deiconify(GTK_WINDOW(impl.window));
    gtk_window_present(GTK_WINDOW(impl.window));
  });
}

void Window::setDecorations(bool decorated) {
  impl_->onWindowThread([decorated](Impl& impl) { gtk_window_set_decorated(GTK_WINDOW(impl.window), decorated); });
}

void Window::setFullScreen(bool fullScreen) {
  impl_->onWindowThread([fullScreen](Impl& impl) {
    if (fullScreen) {
      gtk_window_fullscreen(GTK_WINDOW(impl.window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(impl.window));
    }
  });
}

void Window::close() {
  // This goes through delete-event like a user close, so mayClose can refuse it. quit destroys the
  // window without asking.
  impl_->onWindowThread([](Impl& impl) { gtk_window_close(GTK_WINDOW(impl.window)); });
}

void Window::quit(int exitCode) {
  impl_->onWindowThread([exitCode](Impl& impl) {
    impl.exitCode = exitCode;
    gtk_widget_destroy(impl.window);
  });
}

namespace {

// Holds only a weak pointer, so it may outlive the Window; hold and release then do nothing.
class SessionInhibitor final : public host::KeepAwake {
public:
  explicit SessionInhibitor(std::weak_ptr<Window::Impl> impl) : impl_(std::move(impl)) {}
  void hold() override { onWindow([](Window::Impl& impl) {
    if (impl.inhibitCookie == 0) {
      impl.inhibitCookie = gtk_application_inhibit(impl.application, GTK_WINDOW(impl.window),
                                                   GtkApplicationInhibitFlags(GTK_APPLICATION_INHIBIT_IDLE | GTK_APPLICATION_INHIBIT_SUSPEND), "Kiosk");
    }
  }); }
  void release() override { onWindow([](Window::Impl& impl) {
    // The cookie is reset even when none was held, so a second release does nothing.
    if (impl.inhibitCookie != 0) gtk_application_uninhibit(impl.application, impl.inhibitCookie);
    impl.inhibitCookie = 0;
  }); }

private:
  void onWindow(std::function<void(Window::Impl&)> work) {
    if (auto impl = impl_.lock()) impl->onWindowThread(std::move(work));
  }
  std::weak_ptr<Window::Impl> impl_;
};

} // namespace

std::shared_ptr<host::KeepAwake> Window::keepAwake() { return std::make_shared<SessionInhibitor>(impl_); }

} // namespace kuvel::shell
