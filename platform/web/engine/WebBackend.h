#pragma once
// The seam between the web views and WebKitGTK. WebKit and GTK live in a helper process (kelvor-web-helper) that
// the first web view starts: the client maps none of their hundred libraries, and no GTK header reaches its
// sources. In the helper, GtkBackend runs GTK, WebKit's context and every page on one thread of its own; in the
// client, HelperBackend relays the same calls to it. The web views reach either only through post(), and it
// answers through each page's event sink.
//
// Plain standard types only: both sides are built by the same compiler from the same tree.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace web::engine {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What a page tells its owner, called on the engine's thread (an owner posts it to its own).
struct PageEvent {
    enum class Kind {
        // A navigation waits for decide(id, allow).
        Decide,
        Started,
        Committed,
        Finished,
        Failed,
        // uri, title, canGoBack, canGoForward changed.
        State,
        // Pixels of one strip of the page, `top` and `height` in points.
        Strip,
        // The page's laid-out size in points (width stays the view's).
        ContentHeight,
        // An editable element of the page took or lost the focus.
        Editing,
        // The web process went away (crash or kill); the page is blank.
        Crashed,
        // A <video> of the page was tapped: `uri` is its movie.
        Movie,
    };
    Kind kind = Kind::State;
    // The owner's load (beginLoad()) that was the latest when this happened: events of an older one are stale.
    uint64_t load = 0;
    uint64_t id = 0; // Decide: the decision; Strip: the frame it belongs to
    std::string uri;
    std::string method;
    int navigationType = 5; // WebKit's numbering, which is the client's
    bool redirect = false;
    bool newWindow = false;
    bool userGesture = false;
    // Decide: the page's own (top) frame navigates, not one of its frames.
    bool mainFrame = false;
    // Failed: the error in the client's terms, a URL error or WebKit's own (-999: stopped or replaced).
    std::string errorDomain;
    int errorCode = 0;
    std::string errorMessage;
    // State
    std::string title;
    bool canGoBack = false;
    bool canGoForward = false;
    // Strip: BGRA premultiplied rows (native cairo ARGB32), `pixelWidth` x `pixelHeight`, kept by `pixelsHeld` (the
    // engine's buffer, or the client's mapping of the helper's shared memory: no copy on the way).
    double top = 0;
    double height = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::span<const uint8_t> pixels;
    std::shared_ptr<const void> pixelsHeld;
    bool editing = false;
};

using EventSink = std::function<void(PageEvent)>;

struct PageSettings {
    std::string userAgent;
    double width = 320;
    double height = 480;
    // Set by the page, from any thread's view, while its web process runs and answers (a document committed or
    // a script answered); cleared when that process goes. Before it, waits count the process's start-up.
    std::shared_ptr<std::atomic<bool>> running;
};

// One page: an offscreen window with a web view. Engine thread only.
class Page {
public:
    virtual ~Page() = default;
    // The next load, reload or stop is the owner's load `id`: the events from that call on carry it.
    virtual void beginLoad(uint64_t id) = 0;
    virtual void loadUri(const std::string& uri, const Headers& headers) = 0;
    virtual void loadBytes(std::string data, const std::string& mimeType, const std::string& encoding,
                           const std::string& baseUri) = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    virtual void goBack() = 0;
    virtual void goForward() = 0;
    // The script's completion value as text (empty for undefined and null), nothing when it threw; and the
    // address of the document it ran in.
    using Evaluated = std::function<void(std::optional<std::string> value, std::string documentUri)>;
    virtual void evaluate(const std::string& script, Evaluated done) = 0;
    virtual void decide(uint64_t id, bool allow) = 0;
    // Ends the page's web process (a script that does not return) once WebKit finds the process hung; the page
    // goes blank. A process that still answers WebKit is left running.
    virtual void terminate() = 0;
    // The visible size in points; the page is laid out at least this tall.
    virtual void resize(double width, double visibleHeight) = 0;
    enum class Pointer { Press, Release, Motion };
    virtual void pointer(Pointer what, double x, double y) = 0;
    // A key by its X keysym name ("BackSpace", "Return").
    virtual void key(const std::string& name) = 0;
    // Text as an input method commits it, into the focused field.
    virtual void commitText(const std::string& text) = 0;
    virtual void setUserAgent(const std::string& userAgent) = 0;
    // A certificate authority (PEM file) whose servers the page trusts besides the system's; empty for none.
    virtual void trustAuthority(const std::string& caFile) = 0;
};

// A page's request for a site's picture, style sheet or script, which the web process sends to the client's
// page cache (the scheme kCacheScheme) instead of the network.
inline constexpr const char* kCacheScheme = "kelvor-cache";
struct CacheAnswer {
    std::string mimeType;
    std::string encoding;
    std::vector<uint8_t> body;
};
struct CacheRequest {
    std::string uri; // the resource's own address
    // Any thread, once: the answer, or nothing when the resource cannot be had.
    std::function<void(std::optional<CacheAnswer>)> respond;
};

struct BackendOptions {
    // Pixels per point of the pages' pictures.
    double scale = 2;
    // The size in points of a page made ahead of its view, until a view has been made.
    double pageWidth = 320;
    double pageHeight = 480;
    // Start a virtual display of the process's own even where one exists.
    bool privateDisplay = false;
    // The folder of the web process's extension, which sends the resources to the cache; none: no cache.
    std::string extensions;
    // Called on the engine's thread for each such request.
    std::function<void(CacheRequest)> cache;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Any thread: runs the task on the engine's thread.
    virtual void post(std::function<void()> task) = 0;
    // Engine thread. Starts WebKit's context (and so its processes, with the first page) when it is not running.
    virtual std::unique_ptr<Page> createPage(const PageSettings& settings, EventSink sink) = 0;
    // Engine thread: starts WebKit's context and its web process ahead of the first page.
    virtual void prewarm() = 0;
    // Engine thread, with no page left: ends WebKit's context and with it its processes.
    virtual void endWebKit() = 0;
    // Engine thread: forgets cookies, caches and storage of every site; `done` once they are gone.
    virtual void clearSiteData(std::function<void()> done) = 0;
    // Any thread: the process ids of WebKit's helper processes now running.
    virtual std::vector<int> helperProcesses() const = 0;
    // Why the engine could not start (no display, no WebKit); empty once it runs.
    virtual std::string startError() const = 0;
};

} // namespace web::engine

// The engine's entry in the helper; nullptr only when memory runs out (a failed start is told by startError()).
extern "C" web::engine::Backend* kelvorWebBackendCreate(const web::engine::BackendOptions* options);
