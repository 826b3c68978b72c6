/*
 * Runs a page's scripts in a Duktape heap of its own, with limits on memory and running time.
 * start() creates the heap, stores the context's pointer in the heap stash and runs the prelude,
 * which builds the page's objects over the native functions and returns two entry points. After
 * that, control enters script through evaluate(), dispatchEvent() or a timer, each wrapped in a
 * time budget, and comes back out through the natives to the host. finish() turns what is left on
 * the engine's stack into a result. Timers live on both sides: script keeps the callbacks, timers_
 * keeps the run loop calls, and the id joins them.
 */
#include "platform/web/ScriptContext.h"

#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/web/HtmlDocument.h"

#include "duktape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Asked by the engine between instructions; udata is the heap's ScriptContext.
extern "C" int clientWebScriptTimedOut(void* udata) {
    // Non-zero stops the running script. A heap created with defaults, like the one that compiles
    // the prelude, has a null udata and so is never timed out.
    return udata != nullptr && static_cast<const web::ScriptContext*>(udata)->timedOut();
}

namespace web {

namespace {

// A leading 0xFF byte marks a hidden key in Duktape, which script cannot spell. The literals are
// split because a hex escape takes every hex digit that follows: "\xFF" joined to the "c" of
// "context" would be read as one longer escape. The same goes for the "f" and "d" of the next two.
constexpr const char* kSelfKey = "\xFF"
                                 "context";
constexpr const char* kFireKey = "\xFF"
                                 "fire";
constexpr const char* kDispatchKey = "\xFF"
                                     "dispatch";

// The page's surface, written in script over a handful of native functions (`n`). It returns the two
// functions that native code calls later: a timer's callback and an event's dispatch.
constexpr const char* kPrelude = R"JS(
(function (global, n) {
    function text(args) {
        var parts = [];
        for (var i = 0; i < args.length; i++) parts.push(String(args[i]));
        return parts.join(' ');
    }
    function report(e) { n.log(3, 'uncaught ' + (e && e.stack ? e.stack : String(e))); }
    function Event(type) { this.type = String(type); this.defaultPrevented = false; }
    Event.prototype.initEvent = function (type, bubbles, cancelable) {
        this.type = String(type); this.bubbles = !!bubbles; this.cancelable = !!cancelable;
    };
    Event.prototype.preventDefault = function () { this.defaultPrevented = true; };
    Event.prototype.stopPropagation = function () {};
    function listens(target) {
        var listeners = {};
        target.addEventListener = function (type, listener) {
            if (typeof listener !== 'function') return;
            var list = listeners[type] || (listeners[type] = []);
            if (list.indexOf(listener) < 0) list.push(listener);
        };
        target.removeEventListener = function (type, listener) {
            var list = listeners[type];
            var at = list ? list.indexOf(listener) : -1;
            if (at >= 0) list.splice(at, 1);
        };
        target.dispatchEvent = function (event) {
            if (!event || typeof event.type !== 'string') return true;
            event.target = target;
            event.currentTarget = target;
            var list = (listeners[event.type] || []).slice();
            var handler = target['on' + event.type];
            if (typeof handler === 'function') list.push(handler);
            for (var i = 0; i < list.length; i++) {
                try { list[i].call(target, event); } catch (e) { report(e); }
            }
            return !event.defaultPrevented;
        };
    }
    function Element(id) { Object.defineProperty(this, 'id', { value: id, enumerable: true }); }
    Object.defineProperty(Element.prototype, 'innerHTML', {
        get: function () { var v = n.inner(this.id); return v === null ? '' : v; },
        set: function (v) { n.setInner(this.id, String(v)); }
    });
    var textContent = {
        get: function () { var v = n.text(this.id); return v === null ? '' : v; },
        set: function (v) { n.setText(this.id, String(v)); }
    };
    Object.defineProperty(Element.prototype, 'textContent', textContent);
    Object.defineProperty(Element.prototype, 'innerText', textContent);

    var document = {};
    listens(document);
    Object.defineProperty(document, 'title', {
        get: function () { return n.title(); },
        set: function (v) { n.setTitle(String(v)); }
    });
    document.getElementById = function (id) { id = String(id); return n.has(id) ? new Element(id) : null; };
    document.createEvent = function () { return new Event(''); };
    document.elementFromPoint = function (x, y) { return { tagName: n.tagAt(Number(x), Number(y)) }; };

    var location = {};
    var parts = function () {
        return /^([a-zA-Z][a-zA-Z0-9+.\-]*:)?(?:\/\/([^\/?#]*))?([^?#]*)(\?[^#]*)?(#.*)?$/.exec(n.href()) || [];
    };
    Object.defineProperty(location, 'href', {
        get: function () { return n.href(); },
        set: function (v) { n.navigate(String(v)); }
    });
    var part = function (name, index) {
        Object.defineProperty(location, name, { get: function () { return parts()[index] || ''; } });
    };
    part('protocol', 1); part('host', 2); part('pathname', 3); part('search', 4); part('hash', 5);
    Object.defineProperty(location, 'hostname', { get: function () { return location.host.replace(/:\d*$/, ''); } });
    Object.defineProperty(location, 'port', {
        get: function () { var m = /:(\d*)$/.exec(location.host); return m ? m[1] : ''; }
    });
    location.assign = function (v) { n.navigate(String(v)); };
    location.replace = location.assign;
    location.reload = function () { n.reload(); };
    location.toString = function () { return n.href(); };
    var locationProperty = {
        get: function () { return location; },
        set: function (v) { n.navigate(String(v)); }
    };
    Object.defineProperty(document, 'location', locationProperty);

    var timers = {};
    var nextTimer = 1;
    function schedule(callback, delay, args, repeats) {
        var id = nextTimer++;
        timers[id] = { callback: callback, args: args, repeats: repeats };
        n.setTimer(id, Number(delay) || 0, repeats);
        return id;
    }
    function clear(id) {
        if (timers[id]) { delete timers[id]; n.clearTimer(id); }
    }
    var navigator = {};
    Object.defineProperty(navigator, 'userAgent', { get: function () { return n.userAgent(); } });

    listens(global);
    global.window = global;
    global.self = global;
    global.document = document;
    global.navigator = navigator;
    global.Event = Event;
    Object.defineProperty(global, 'location', locationProperty);
    global.setTimeout = function (callback, delay) {
        return schedule(callback, delay, Array.prototype.slice.call(arguments, 2), false);
    };
    global.setInterval = function (callback, delay) {
        return schedule(callback, delay, Array.prototype.slice.call(arguments, 2), true);
    };
    global.clearTimeout = clear;
    global.clearInterval = clear;
    global.console = {
        debug: function () { n.log(0, text(arguments)); },
        log: function () { n.log(1, text(arguments)); },
        info: function () { n.log(1, text(arguments)); },
        warn: function () { n.log(2, text(arguments)); },
        error: function () { n.log(3, text(arguments)); }
    };
    return {
        fire: function (id) {
            var timer = timers[id];
            if (!timer) return;
            if (!timer.repeats) delete timers[id];
            if (typeof timer.callback === 'function') timer.callback.apply(global, timer.args);
            else (0, eval)(String(timer.callback));
        },
        dispatch: function (type, toWindow) {
            var event = new Event(type);
            (toWindow ? global : document).dispatchEvent(event);
        }
    };
})
)JS";

// Works only after start() has stored the pointer. The stash belongs to the heap, not to one
// thread of it, so this also holds inside a script coroutine. Two values are pushed and two
// popped, leaving a native's arguments where they were.
ScriptContext* self(duk_context* ctx) {
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kSelfKey);
    auto* context = static_cast<ScriptContext*>(duk_get_pointer(ctx, -1));
    duk_pop_2(ctx);
    return context;
}

// Converts the value in place without throwing, then copies it, because the characters belong to
// the engine. The explicit length keeps zero bytes inside the text.
std::string argument(duk_context* ctx, duk_idx_t index) {
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, index, &length);
    return std::string(text ? text : "", length);
}

void pushText(duk_context* ctx, std::string_view text) {
    duk_push_lstring(ctx, text.data(), text.size());
}

// A missing element becomes null in script, which the prelude's getters turn into an empty string.
void pushOptional(duk_context* ctx, const std::optional<std::string>& text) {
    if (text) {
        pushText(ctx, *text);
    } else {
        duk_push_null(ctx);
    }
}

// The heap's allocations carry their size in front, so that the engine's memory can be counted and limited.
constexpr size_t kHeader = 16;

// The prelude compiled once per process: compiling it is most of what a new page's engine costs. Empty when it
// could not be compiled, and every engine compiles it itself.
const std::string& preludeBytecode() {
    // Uses a separate default heap, so compiling does not count against any page's memory limit.
    // The static initialiser runs once; a failure is remembered as an empty string and not tried
    // again.
    static const std::string code = [] {
        std::string out;
        duk_context* ctx = duk_create_heap_default();
        if (!ctx) {
            return out;
        }
        duk_push_string(ctx, kPrelude);
        duk_push_string(ctx, "prelude");
        if (duk_pcompile(ctx, DUK_COMPILE_EVAL) == DUK_EXEC_SUCCESS) {
            // Replaces the compiled function on the stack with its bytecode. The bytes are copied
            // out before the heap that owns them is destroyed.
            duk_dump_function(ctx);
            duk_size_t size = 0;
            const void* data = duk_get_buffer_data(ctx, -1, &size);
            out.assign(static_cast<const char*>(data), size);
        }
        duk_destroy_heap(ctx);
        return out;
    }();
    return code;
}

// Runs the compiled prelude (udata: its bytecode), leaving what it evaluates to.
duk_ret_t runPreludeBytecode(duk_context* ctx, void* udata) {
    const auto& code = *static_cast<const std::string*>(udata);
    // The bytecode has to be in a buffer of this heap before it can be loaded. Errors thrown here
    // are caught by the duk_safe_call() in start(), which also expects the one returned value.
    std::memcpy(duk_push_fixed_buffer(ctx, code.size()), code.data(), code.size());
    duk_load_function(ctx);
    duk_call(ctx, 0);
    return 1;
}

} // namespace

// The native side of the surface; each reaches its context through the heap stash.
struct ScriptContext::Private {
    static HtmlDocument& document(duk_context* ctx) { return self(ctx)->host_.document(); }

    static void* allocate(void* udata, duk_size_t size) {
        auto* context = static_cast<ScriptContext*>(udata);
        if (size == 0) {
            return nullptr;
        }
        // The first test keeps the sum in the second from wrapping round for a huge size. On a
        // null return Duktape collects garbage and tries again before it raises an error in the
        // script.
        if (size > kMemoryLimit || context->allocated_ + size > kMemoryLimit) {
            return nullptr;
        }
        auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
        if (!block) {
            return nullptr;
        }
        // A request for 100 bytes takes 116 from malloc, counts 100 and returns the address 16
        // bytes in. Stepping by 16 keeps the block's 16-byte alignment.
        std::memcpy(block, &size, sizeof size);
        context->allocated_ += size;
        return block + kHeader;
    }
    static void release(void* udata, void* pointer) {
        if (!pointer) {
            return;
        }
        // Steps back to the address malloc gave; freeing the engine's pointer itself would corrupt
        // the heap. The size stored there is what comes off the count.
        auto* block = static_cast<unsigned char*>(pointer) - kHeader;
        size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        static_cast<ScriptContext*>(udata)->allocated_ -= size;
        std::free(block);
    }
    // Follows realloc's contract: a null pointer allocates, a size of zero frees. On any null
    // return for a non-zero size the old block, its header and the count are unchanged, since the
    // engine goes on using it.
    static void* reallocate(void* udata, void* pointer, duk_size_t size) {
        if (!pointer) {
            return allocate(udata, size);
        }
        if (size == 0) {
            release(udata, pointer);
            return nullptr;
        }
        auto* context = static_cast<ScriptContext*>(udata);
        auto* block = static_cast<unsigned char*>(pointer) - kHeader;
        size_t old = 0;
        std::memcpy(&old, block, sizeof old);
        // Judged by the total after the change: with 1000 bytes counted, growing a block from 200
        // to 300 gives 1100.
        if (size > kMemoryLimit || context->allocated_ - old + size > kMemoryLimit) {
            return nullptr;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
        if (!grown) {
            return nullptr;
        }
        std::memcpy(grown, &size, sizeof size);
        context->allocated_ = context->allocated_ - old + size;
        return grown + kHeader;
    }
    // Duktape calls this when it cannot go on, for example for an error thrown outside any
    // protected call. It must not return, so the process ends here.
    [[noreturn]] static void fatal(void*, const char* message) {
        base::log(base::LogLevel::Error, std::string("script engine failed: ") + (message ? message : ""));
        std::abort();
    }

    // As in every native here, returning 1 hands the top of the stack to script and returning 0
    // gives undefined.
    static duk_ret_t title(duk_context* ctx) {
        pushText(ctx, document(ctx).title());
        return 1;
    }
    // Reports a change every time, because setTitle() makes a title when there is none. The
    // element setters below report one only when the element was found.
    static duk_ret_t setTitle(duk_context* ctx) {
        document(ctx).setTitle(argument(ctx, 0));
        self(ctx)->host_.documentChanged();
        return 0;
    }
    static duk_ret_t has(duk_context* ctx) {
        duk_push_boolean(ctx, document(ctx).hasElement(argument(ctx, 0)));
        return 1;
    }
    static duk_ret_t inner(duk_context* ctx) {
        pushOptional(ctx, document(ctx).innerHTML(argument(ctx, 0)));
        return 1;
    }
    static duk_ret_t setInner(duk_context* ctx) {
        if (document(ctx).setInnerHTML(argument(ctx, 0), argument(ctx, 1))) {
            self(ctx)->host_.documentChanged();
        }
        return 0;
    }
    static duk_ret_t text(duk_context* ctx) {
        pushOptional(ctx, document(ctx).textContent(argument(ctx, 0)));
        return 1;
    }
    static duk_ret_t setText(duk_context* ctx) {
        if (document(ctx).setTextContent(argument(ctx, 0), argument(ctx, 1))) {
            self(ctx)->host_.documentChanged();
        }
        return 0;
    }
    static duk_ret_t href(duk_context* ctx) {
        pushText(ctx, self(ctx)->host_.locationHref());
        return 1;
    }
    static duk_ret_t tagAt(duk_context* ctx) {
        pushText(ctx, self(ctx)->host_.tagNameAtPoint(duk_to_number(ctx, 0), duk_to_number(ctx, 1)));
        return 1;
    }
    // The address is handed on as the script wrote it; a relative one is not resolved here.
    static duk_ret_t navigate(duk_context* ctx) {
        self(ctx)->host_.scriptNavigation(argument(ctx, 0));
        return 0;
    }
    static duk_ret_t reload(duk_context* ctx) {
        self(ctx)->host_.scriptReload();
        return 0;
    }
    static duk_ret_t userAgent(duk_context* ctx) {
        pushText(ctx, self(ctx)->host_.pageUserAgent());
        return 1;
    }
    static duk_ret_t log(duk_context* ctx) {
        // The numbers are those the prelude's console functions pass: 0 debug, 1 info, 2 warning,
        // 3 error. A missing level counts as 1, and values outside the range go to the nearest
        // end.
        const int level = duk_get_int_default(ctx, 0, 1);
        const auto logLevel = level <= 0   ? base::LogLevel::Debug
                              : level == 1 ? base::LogLevel::Info
                              : level == 2 ? base::LogLevel::Warning
                                           : base::LogLevel::Error;
        base::log(logLevel, "page: " + argument(ctx, 1));
        return 0;
    }
    static duk_ret_t setTimer(duk_context* ctx) {
        // The prelude already turns NaN into 0 but lets Infinity through, so an infinite delay
        // becomes 0 here.
        const double delay = duk_get_number_default(ctx, 1, 0);
        self(ctx)->setTimer(duk_get_int_default(ctx, 0, 0), std::isfinite(delay) ? delay : 0,
                            duk_get_boolean_default(ctx, 2, false));
        return 0;
    }
    // Ids from the prelude start at 1, so the default of 0 matches no timer it made.
    static duk_ret_t clearTimer(duk_context* ctx) {
        self(ctx)->clearTimer(duk_get_int_default(ctx, 0, 0));
        return 0;
    }
};

// The constructor asks for a Private, which is defined only in this file, so other code has to
// come through here. Returns null when the heap or the prelude fails; the half-built context then
// frees its heap in the destructor.
std::shared_ptr<ScriptContext> ScriptContext::create(Host& host, double timeLimit) {
    auto context = std::make_shared<ScriptContext>(Private{}, host, timeLimit);
    if (!context->start()) {
        return nullptr;
    }
    return context;
}

ScriptContext::ScriptContext(const Private&, Host& host, double timeLimit) : host_(host), timeLimit_(timeLimit) {}

// The heap is destroyed in the body, while the members still exist, because freeing its blocks
// goes through release(), which updates allocated_.
ScriptContext::~ScriptContext() {
    for (auto& [id, timer] : timers_) {
        timer.call.cancel();
    }
    if (ctx_) {
        duk_destroy_heap(ctx_);
    }
}

bool ScriptContext::start() {
    // this becomes the udata of the allocator, the fatal handler and the time-out question.
    // Allocation begins inside this call, before ctx_ is set, so those functions must not rely on
    // ctx_.
    ctx_ = duk_create_heap(&Private::allocate, &Private::reallocate, &Private::release, this, &Private::fatal);
    if (!ctx_) {
        return false;
    }
    // Has to come before the prelude is called with its natives, as each of them that needs the
    // context finds it through this entry.
    duk_push_heap_stash(ctx_);
    duk_push_pointer(ctx_, this);
    duk_put_prop_string(ctx_, -2, kSelfKey);
    duk_pop(ctx_);

    const std::string& prelude = preludeBytecode();
    // Both ways leave exactly one value on the stack: the prelude's function, or the error that
    // the next branch logs.
    const int status = prelude.empty()
                           ? duk_peval_string(ctx_, kPrelude)
                           : duk_safe_call(ctx_, runPreludeBytecode, const_cast<std::string*>(&prelude), 0, 1);
    if (status != DUK_EXEC_SUCCESS) {
        base::log(base::LogLevel::Error, std::string("page prelude: ") + duk_safe_to_string(ctx_, -1));
        duk_pop(ctx_);
        return false;
    }
    duk_push_global_object(ctx_);
    // The numbers are argument counts: Duktape pads missing arguments with undefined and drops
    // extra ones, so fixed indexes can be read in each native.
    static const duk_function_list_entry natives[] = {
        {"title", &Private::title, 0},
        {"setTitle", &Private::setTitle, 1},
        {"has", &Private::has, 1},
        {"inner", &Private::inner, 1},
        {"setInner", &Private::setInner, 2},
        {"text", &Private::text, 1},
        {"setText", &Private::setText, 2},
        {"href", &Private::href, 0},
        {"tagAt", &Private::tagAt, 2},
        {"navigate", &Private::navigate, 1},
        {"reload", &Private::reload, 0},
        {"userAgent", &Private::userAgent, 0},
        {"log", &Private::log, 2},
        {"setTimer", &Private::setTimer, 3},
        {"clearTimer", &Private::clearTimer, 1},
        {nullptr, nullptr, 0},
    };
    // The natives are passed as the prelude's argument and not set on the global object, so page
    // script reaches them only through the functions the prelude defines.
    duk_push_object(ctx_);
    duk_put_function_list(ctx_, -1, natives);
    // [prelude global natives] -> the prelude's two entry points, kept in the stash.
    if (duk_pcall(ctx_, 2) != DUK_EXEC_SUCCESS || !duk_is_object(ctx_, -1)) {
        base::log(base::LogLevel::Error, std::string("page prelude: ") + duk_safe_to_string(ctx_, -1));
        duk_pop(ctx_);
        return false;
    }
    // With the stash on top, index -2 is the returned object when reading and the stash when
    // writing, as the value read then lies above it. Being in the stash also keeps the two
    // functions from being collected.
    duk_push_heap_stash(ctx_);
    duk_get_prop_string(ctx_, -2, "fire");
    duk_put_prop_string(ctx_, -2, kFireKey);
    duk_get_prop_string(ctx_, -2, "dispatch");
    duk_put_prop_string(ctx_, -2, kDispatchKey);
    duk_pop_2(ctx_);
    return true;
}

// Without a running script there is no valid deadline, hence the depth test. The steady clock
// keeps changes of the wall clock from cutting a script short or extending it.
bool ScriptContext::timedOut() const {
    return depth_ > 0 && std::chrono::steady_clock::now() >= deadline_;
}

void ScriptContext::beginBudget() {
    // Only the outermost entry sets the deadline. With a limit of 5 seconds, an event dispatched 3
    // seconds into a script shares the 2 that are left. A negative limit counts as 0.
    if (depth_++ == 0) {
        deadline_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(std::max(0.0, timeLimit_)));
    }
}

// Has to match each beginBudget(); a missed call would leave depth_ above zero, and later scripts
// would run against an old deadline.
void ScriptContext::endBudget() {
    --depth_;
}

// Takes the one value a protected call leaves, result or error, and pops it, so the stack is level
// again for the next entry. A result of null or undefined gives an empty text.
ScriptContext::Result ScriptContext::finish(int status) {
    const bool ok = status == DUK_EXEC_SUCCESS;
    std::string text;
    if (!ok || !duk_is_null_or_undefined(ctx_, -1)) {
        duk_size_t length = 0;
        // Converting an object may run its own toString in script, which is why callers end the
        // budget only after finish(). The text is copied before the pop, since the engine may free
        // it afterwards.
        const char* chars = duk_safe_to_lstring(ctx_, -1, &length);
        text.assign(chars ? chars : "", length);
    }
    duk_pop(ctx_);
    if (!ok) {
        base::log(base::LogLevel::Warning, "page script failed: " + text);
        return base::unexpected(std::move(text));
    }
    return text;
}

// Compiled as eval code, so the result is the value of the last expression: "1 + 2" gives "3". The
// source name is what the engine shows in error traces.
ScriptContext::Result ScriptContext::evaluate(std::string_view script, std::string_view source) {
    sequence_.check();
    // Keeps the heap alive should the script's page drop its context meanwhile.
    const auto keep = shared_from_this();
    beginBudget();
    duk_push_lstring(ctx_, script.data(), script.size());
    duk_push_lstring(ctx_, source.data(), source.size());
    // Replaces the script and its name by a function, or by the syntax error. In the second case
    // the call is skipped and finish() reports that error.
    int status = duk_pcompile(ctx_, DUK_COMPILE_EVAL);
    if (status == DUK_EXEC_SUCCESS) {
        status = duk_pcall(ctx_, 0);
    }
    Result result = finish(status);
    endBudget();
    return result;
}

// Calls one of the prelude's entry points. push puts the arguments on the stack and returns how
// many there are; a wrong count would make the engine take another value for the function.
ScriptContext::Result ScriptContext::callStashed(const char* name, const std::function<int(duk_hthread*)>& push) {
    const auto keep = shared_from_this();
    beginBudget();
    duk_push_heap_stash(ctx_);
    duk_get_prop_string(ctx_, -1, name);
    // Takes the stash out from under the function, so that only the function and its arguments
    // remain for the call.
    duk_remove(ctx_, -2);
    const int count = push(ctx_);
    Result result = finish(duk_pcall(ctx_, count));
    endBudget();
    return result;
}

// The result is dropped: the prelude logs an error in one listener and goes on to the next, and
// finish() logs whatever still escapes.
void ScriptContext::dispatchEvent(std::string_view type, bool toWindow) {
    sequence_.check();
    (void)callStashed(kDispatchKey, [&](duk_context* ctx) {
        pushText(ctx, type);
        duk_push_boolean(ctx, toWindow);
        return 2;
    });
}

void ScriptContext::setTimer(int64_t id, double milliseconds, bool repeats) {
    // As in browsers: no negative delays, and an interval never faster than 4 ms.
    double seconds = std::max(0.0, milliseconds) / 1000.0;
    // setInterval with a delay of 0 runs every 0.004 seconds, while setTimeout with 0 runs on the
    // next turn of the run loop.
    if (repeats) {
        seconds = std::max(seconds, 0.004);
    }
    // Makes the entry or reuses the one under this id. Cancelling first keeps a rebooked id from
    // having two calls pending.
    auto& timer = timers_[id];
    timer.call.cancel();
    timer.interval = seconds;
    timer.repeats = repeats;
    // Holds the context weakly, so a waiting timer does not keep a closed page's engine alive.
    timer.call = base::RunLoop::main().performAfterDelay(seconds, [weak = weak_from_this(), id] {
        if (auto context = weak.lock()) {
            context->fireTimer(id);
        }
    });
}

// An unknown id, or that of a one-shot timer that has already fired, is ignored.
void ScriptContext::clearTimer(int64_t id) {
    if (auto found = timers_.find(id); found != timers_.end()) {
        found->second.call.cancel();
        timers_.erase(found);
    }
}

void ScriptContext::fireTimer(int64_t id) {
    auto found = timers_.find(id);
    if (found == timers_.end()) {
        return;
    }
    // setTimer() takes milliseconds but interval is kept in seconds: 0.25 goes back in as 250.
    if (found->second.repeats) {
        // The next turn is booked before the callback runs, so that clearInterval inside it cancels it.
        setTimer(id, found->second.interval * 1000.0, true);
    } else {
        // Removed before its callback runs, as the prelude does with its own record, so neither
        // side keeps a fired one-shot. From here on found must not be used.
        timers_.erase(found);
    }
    (void)callStashed(kFireKey, [id](duk_context* ctx) {
        duk_push_number(ctx, double(id));
        return 1;
    });
}

} // namespace web
