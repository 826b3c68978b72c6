#pragma once
// The script engine of one page: a duktape heap whose global object is the page's `window`, with the small
// surface that hybrid pages use: `document` (title, getElementById with innerHTML and textContent, events),
// `location` (href, whose assignment is a navigation, its parts, reload), setTimeout and setInterval on the
// main run loop's clock, `console` into the log and `navigator.userAgent`.
//
// Every evaluation that native code starts (a page script, a timer, an event, an evaluation asked by native
// code) has a budget of real time: a script still running when it is spent is stopped with an error, so a
// page cannot hang the main thread. The heap's memory is limited the same way.
//
// Made by the web view for each document; dropping it ends its timers. Main thread only.

#include "platform/base/Expected.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct duk_hthread;

namespace web {

class HtmlDocument;

class ScriptContext : public std::enable_shared_from_this<ScriptContext> {
public:
    // What the scripts reach of their page.
    class Host {
    public:
        virtual ~Host() = default;
        virtual HtmlDocument& document() = 0;
        // The document's title or an element changed.
        virtual void documentChanged() = 0;
        virtual std::string locationHref() = 0;
        // A script assigned location.href (or called assign, replace): the text as assigned.
        virtual void scriptNavigation(std::string url) = 0;
        virtual void scriptReload() = 0;
        virtual std::string pageUserAgent() = 0;
        // The tag of what the page shows at a point of its view ("A" on a link); "BODY" elsewhere.
        virtual std::string tagNameAtPoint(double x, double y) {
            (void)x, (void)y;
            return "BODY";
        }
    };

    static constexpr double kDefaultTimeLimit = 2.0;  // seconds of real time per evaluation
    static constexpr size_t kMemoryLimit = 64u << 20; // bytes of the engine's heap

    // Nothing when the engine cannot start (no memory).
    static std::shared_ptr<ScriptContext> create(Host& host, double timeLimit = kDefaultTimeLimit);
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // The completion value as text (empty for undefined and null), or the error's text. A failure is logged
    // already: callers that want no value may drop it.
    using Result = base::Expected<std::string, std::string>;
    // Runs a script in the global scope; `source` names it in error messages.
    Result evaluate(std::string_view script, std::string_view source = "eval");
    // Sends an event of the type to `document` or, with toWindow, to `window` (listeners and the on-handler).
    void dispatchEvent(std::string_view type, bool toWindow);

    double timeLimit() const { return timeLimit_; }
    void setTimeLimit(double seconds) { timeLimit_ = seconds; }

    // The engine's time-out check: true once the evaluation in progress has spent its budget.
    bool timedOut() const;

    struct Private;
    ScriptContext(const Private&, Host& host, double timeLimit);

private:
    bool start();
    // Calls the function kept in the stash under `name` with the arguments pushed by `push`.
    Result callStashed(const char* name, const std::function<int(duk_hthread*)>& push);
    Result finish(int status);
    void beginBudget();
    void endBudget();
    void setTimer(int64_t id, double milliseconds, bool repeats);
    void clearTimer(int64_t id);
    void fireTimer(int64_t id);

    Host& host_;
    double timeLimit_;
    duk_hthread* ctx_ = nullptr;
    int depth_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    size_t allocated_ = 0;
    struct PendingTimer {
        base::DelayedCall call;
        double interval = 0;
        bool repeats = false;
    };
    std::map<int64_t, PendingTimer> timers_;
    base::SequenceChecker sequence_;
};

} // namespace web
