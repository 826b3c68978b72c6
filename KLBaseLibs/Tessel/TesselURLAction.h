#pragma once
// One navigation address taken apart: scheme, host, path and query, the URL-map match of its path, and the
// presentation values that travel from page to page. It rebuilds its address with the common query of the
// product's own hosts, and makes the screen that the URL map names for it.
//
// Screens are made by class name through a registry that each page class fills where it is defined.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
class View;
class ViewController;
} // namespace ui

class TesselURLAction : public std::enable_shared_from_this<TesselURLAction> {
public:
    using ControllerMaker = std::function<std::shared_ptr<ui::ViewController>(std::shared_ptr<TesselURLAction>)>;
    // The class a URL-map entry without "controllerName" names.
    static constexpr std::string_view kDefaultControllerName = "KNTesViewController";
    // The product's web domain: hosts ending with it get the common query.
    static constexpr std::string_view kProductWebDomain = "kelvor.com";

    TesselURLAction() = default;
    explicit TesselURLAction(std::string_view urlString);
    static std::shared_ptr<TesselURLAction> actionByURLString(std::string_view urlString);
    // The screen for the address, rebuilt first.
    static std::shared_ptr<ui::ViewController> controllerByURLString(std::string_view urlString);

    // Registers how a screen class is made with an action (initWithURLAction:).
    static void registerControllerClass(std::string className, ControllerMaker maker);
    static void resetForTesting();

    // Takes the address apart; nothing for an empty text.
    void setUrlString(std::string_view urlString);
    void setPathString(std::optional<std::string_view> path);
    void setQueryString(std::optional<std::string_view> queryString);
    void setQuery(std::optional<base::Dictionary> query);
    // Rebuilds urlString from its parts, with the common query for the product's hosts.
    void buildURLString();
    // A new screen for the action as it is, or nothing when the map does not know the path or the class.
    std::shared_ptr<ui::ViewController> controller();

    static std::optional<std::string> queryStringFromQueryDictionary(const std::optional<base::Dictionary>& query);
    static std::optional<base::Dictionary> queryDictionaryFromQueryString(std::optional<std::string_view> text);

    const std::optional<std::string>& urlString() const { return urlString_; }
    const std::optional<std::string>& parentURLString() const { return parentURLString_; }
    void setParentURLString(std::optional<std::string> text) { parentURLString_ = std::move(text); }
    const std::optional<std::string>& queryString() const { return queryString_; }
    const std::optional<std::string>& host() const { return host_; }
    void setHost(std::optional<std::string> host) { host_ = std::move(host); }
    const std::optional<std::string>& scheme() const { return scheme_; }
    void setScheme(std::optional<std::string> scheme) { scheme_ = std::move(scheme); }
    const std::optional<std::string>& pathString() const { return pathString_; }
    const std::optional<base::Dictionary>& pathParseResult() const { return pathParseResult_; }
    const std::optional<base::Dictionary>& query() const { return query_; }
    bool animated() const { return animated_; }
    void setAnimated(bool animated) { animated_ = animated; }
    const gfx::Rect& sourceRect() const { return sourceRect_; }
    void setSourceRect(gfx::Rect rect) { sourceRect_ = rect; }
    const std::shared_ptr<ui::View>& sourceView() const { return sourceView_; }
    void setSourceView(std::shared_ptr<ui::View> view) { sourceView_ = std::move(view); }
    int transition() const { return transition_; }
    void setTransition(int transition) { transition_ = transition; }

    // Each stores through its setter and answers the action, so that settings chain.
    TesselURLAction& applyParentURLString(std::optional<std::string> text);
    TesselURLAction& applyHost(std::optional<std::string> host);
    TesselURLAction& applyScheme(std::optional<std::string> scheme);
    TesselURLAction& applyPathString(std::optional<std::string_view> path);
    TesselURLAction& applyQureyString(std::optional<std::string_view> queryString);
    TesselURLAction& applyQuery(std::optional<base::Dictionary> query);
    TesselURLAction& applyAnimated(bool animated);
    TesselURLAction& applySouceRect(gfx::Rect rect);
    TesselURLAction& applySouceView(std::shared_ptr<ui::View> view);
    TesselURLAction& applyTransition(int transition);

private:
    std::optional<std::string> urlString_;
    std::optional<std::string> parentURLString_;
    std::optional<std::string> queryString_;
    std::optional<std::string> host_;
    std::optional<std::string> scheme_;
    std::optional<std::string> pathString_;
    std::optional<base::Dictionary> pathParseResult_;
    std::optional<base::Dictionary> query_;
    bool animated_ = true;
    gfx::Rect sourceRect_;
    std::shared_ptr<ui::View> sourceView_;
    int transition_ = 2;
    base::SequenceChecker sequence_;
};
