/*
 * Feeds synthetic input to a WebKit view inside an offscreen GTK window. Pointer and key calls
 * build GDK events and hand them to GTK's dispatcher, while text leaves as the "committed" signal
 * of a custom input-method context. That context reports focus changes back through setReady,
 * which decides whether text is sent or queued. Once text is queued, later keys and text line up
 * behind it until setReady(true) or a one-second timer replays them in order.
 */
#include "platform/web/engine/GtkPageInput.h"

#include <gdk/gdk.h>

#include <utility>

namespace web::engine::gtk {

namespace {

// WebKit tells the page's input method when a field takes text from it; text typed before that waits for it.
void inputMethodReady(PageInput* input, bool ready) {
    if (input) {
        input->setReady(ready);
    }
}

// The context's input goes before the context: WebKit may still call it once the page has gone.
struct KelvorInputMethod {
    // The parent must stay the first member, since GObject casts between the two by address.
    WebKitInputMethodContext parent;
    PageInput* input;
};
struct KelvorInputMethodClass {
    WebKitInputMethodContextClass parent;
};
G_DEFINE_TYPE(KelvorInputMethod, kelvor_input_method, WEBKIT_TYPE_INPUT_METHOD_CONTEXT)

gboolean inputMethodFilter(WebKitInputMethodContext*, GdkEventKey*) {
    // FALSE leaves the key unconsumed, so WebKit handles the events sent by key() as ordinary key
    // presses.
    return FALSE;
}
void inputMethodNothing(WebKitInputMethodContext*) {}
void inputMethodFocusIn(WebKitInputMethodContext* context) {
    inputMethodReady(reinterpret_cast<KelvorInputMethod*>(context)->input, true);
}
void inputMethodFocusOut(WebKitInputMethodContext* context) {
    inputMethodReady(reinterpret_cast<KelvorInputMethod*>(context)->input, false);
}
void inputMethodCursor(WebKitInputMethodContext*, int, int, int, int) {}
void inputMethodSurrounding(WebKitInputMethodContext*, const char*, unsigned, unsigned, unsigned) {}
void inputMethodPreedit(WebKitInputMethodContext*, char** text, GList** underlines, guint* cursor) {
    // The caller may pass null for what it does not want. The text is allocated because the caller
    // frees it; it is empty as nothing is ever half composed here.
    if (text) {
        *text = g_strdup("");
    }
    if (underlines) {
        *underlines = nullptr;
    }
    if (cursor) {
        *cursor = 0;
    }
}
void kelvor_input_method_class_init(KelvorInputMethodClass* klass) {
    auto* base = WEBKIT_INPUT_METHOD_CONTEXT_CLASS(klass);
    base->filter_key_event = inputMethodFilter;
    base->notify_focus_in = inputMethodFocusIn;
    base->notify_focus_out = inputMethodFocusOut;
    base->notify_cursor_area = inputMethodCursor;
    base->notify_surrounding = inputMethodSurrounding;
    base->reset = inputMethodNothing;
    base->get_preedit = inputMethodPreedit;
}
void kelvor_input_method_init(KelvorInputMethod*) {}

} // namespace

PageInput::PageInput(WebKitWebView* view, GtkWidget* window)
    : view_(view), window_(window),
      context_(WEBKIT_INPUT_METHOD_CONTEXT(g_object_new(kelvor_input_method_get_type(), nullptr))) {
    // Set before the view gets the context, so that a focus notice finds its input.
    reinterpret_cast<KelvorInputMethod*>(context_)->input = this;
    webkit_web_view_set_input_method_context(view_, context_);
}

PageInput::~PageInput() {
    reinterpret_cast<KelvorInputMethod*>(context_)->input = nullptr;
    if (typedAheadSource_) {
        // The timer holds a bare pointer to this object and must not outlive it.
        g_source_remove(typedAheadSource_);
    }
    g_object_unref(context_);
}

// The view is the only widget of its window. The window itself cannot take the X focus (an offscreen window has
// no X window), so the view is told directly.
void PageInput::focus() {
    gtk_window_set_focus(GTK_WINDOW(window_), GTK_WIDGET(view_));
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    // gdk_event_free drops a reference on the window, so the event needs one of its own.
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view_))));
    event->focus_change.in = TRUE;
    gboolean handled = FALSE;
    g_signal_emit_by_name(view_, "focus-in-event", event, &handled);
    gdk_event_free(event);
}

void PageInput::pointer(Page::Pointer what, double x, double y) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view_));
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    GdkEvent* event = nullptr;
    switch (what) {
    case Page::Pointer::Press:
    case Page::Pointer::Release:
        event = gdk_event_new(what == Page::Pointer::Press ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        // A counter stands in for the clock: a first tap is pressed at 1 and released at 2. Zero
        // would mean GDK_CURRENT_TIME.
        event->button.time = eventTime_++;
        // GDK's state is the one just before the event, so button 1 counts as held only on
        // release.
        event->button.state = what == Page::Pointer::Release ? GDK_BUTTON1_MASK : 0;
        break;
    case Page::Pointer::Motion:
        event = gdk_event_new(GDK_MOTION_NOTIFY);
        event->motion.x = x;
        event->motion.y = y;
        event->motion.time = eventTime_++;
        break;
    }
    event->any.window = GDK_WINDOW(g_object_ref(target));
    gdk_event_set_device(event, device);
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void PageInput::key(const std::string& name) {
    // After the text typed before it.
    if (!typedAhead_.empty()) {
        typedAhead_.push_back([this, name] { key(name); });
        return;
    }
    const guint keyval = gdk_keyval_from_name(name.c_str());
    // GDK's answer for a name it does not know; the key is dropped.
    if (keyval == GDK_KEY_VoidSymbol) {
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkDevice* device = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    guint16 code = 0;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // Only the first entry's keycode is used, not its group or level; without an entry the code
    // stays 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
        code = guint16(keys[0].keycode);
    }
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        // Keys go to the toplevel, unlike pointer events, and GTK passes them on to the focus
        // widget set by focus().
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        event->key.time = eventTime_++;
        event->key.string = g_strdup("");
        gdk_event_set_device(event, device);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

void PageInput::commitText(const std::string& text) {
    auto send = [this, text] { g_signal_emit_by_name(context_, "committed", text.c_str()); };
    // Being ready is not enough: with a queue left, new text would overtake older text.
    if (ready_ && typedAhead_.empty()) {
        send();
        return;
    }
    typedAhead_.push_back(std::move(send));
    // Should WebKit never say so, the text goes after a second rather than never.
    if (!typedAheadSource_) {
        typedAheadSource_ = g_timeout_add(
            1000,
            [](gpointer data) {
                auto* self = static_cast<PageInput*>(data);
                // Cleared first, as returning G_SOURCE_REMOVE ends this source and setReady would
                // otherwise remove it too.
                self->typedAheadSource_ = 0;
                // Waiting text forces readiness; if forgetTyped emptied the queue, readiness stays
                // as it was.
                self->setReady(self->ready_ || !self->typedAhead_.empty());
                return G_SOURCE_REMOVE;
            },
            this);
    }
}

void PageInput::setReady(bool ready) {
    ready_ = ready;
    if (!ready) {
        return;
    }
    if (typedAheadSource_) {
        g_source_remove(std::exchange(typedAheadSource_, 0));
    }
    // The queue is emptied before the replay, otherwise a replayed key() would find it non-empty
    // and queue itself again.
    for (auto& send : std::exchange(typedAhead_, {})) {
        send();
    }
}

} // namespace web::engine::gtk
