#pragma once
// A page's input: taps as GDK pointer events, keys, and the text the client's keyboard or the desktop's input
// method has composed, committed whole through an input-method context of our own. Engine thread only.

#include "platform/web/engine/WebBackend.h"

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace web::engine::gtk {

class PageInput {
public:
    // Becomes the view's input method; `window` is the page's offscreen window, the view its only widget.
    PageInput(WebKitWebView* view, GtkWidget* window);
    ~PageInput();
    PageInput(const PageInput&) = delete;
    PageInput& operator=(const PageInput&) = delete;

    // The page is focused for good, so that a focused page draws its caret.
    void focus();
    void pointer(Page::Pointer what, double x, double y);
    // A key by its X keysym name ("BackSpace", "Return").
    void key(const std::string& name);
    // Text as an input method commits it, into the focused field.
    void commitText(const std::string& text);
    // WebKit says when a field takes text from the input method; the page's script tells of a focused field
    // sooner, and what is typed meanwhile waits for it.
    void setReady(bool ready);
    // A new document: what was typed for the old one's fields goes with it.
    void forgetTyped() { typedAhead_.clear(); }

private:
    WebKitWebView* view_;
    GtkWidget* window_;
    WebKitInputMethodContext* context_;
    uint32_t eventTime_ = 1;
    bool ready_ = false;
    std::vector<std::function<void()>> typedAhead_;
    guint typedAheadSource_ = 0;
};

} // namespace web::engine::gtk
