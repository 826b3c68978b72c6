#pragma once
// What a web view asks of and tells its owner: whether to follow each navigation before it starts (the place
// where a page-to-native bridge catches the URLs of its own scheme), and the start, end and failure of loads.

#include "platform/net/Error.h"
#include "platform/net/UrlRequest.h"

#include <string_view>

namespace web {

class WebView;

// Why a navigation starts, numbered as the client numbers it.
enum class NavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// Errors of the web view itself (the network's come in net::kURLErrorDomain).
inline constexpr std::string_view kWebViewErrorDomain = "WebKitErrorDomain";
enum class WebViewErrorCode : int64_t {
    CannotShowMIMEType = 100,
    // The owner refused where a redirect led.
    FrameLoadInterrupted = 102,
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every navigation: loads asked for by native code, links, script assignments of
    // location.href, history moves, reloads, and the target of a redirect. False: the web view does not go.
    virtual bool shouldStartLoadWithRequest(WebView& webView, const net::UrlRequest& request, NavigationType type) {
        (void)webView;
        (void)request;
        (void)type;
        return true;
    }
    virtual void webViewDidStartLoad(WebView& webView) { (void)webView; }
    // The document is shown and its scripts have run.
    virtual void webViewDidFinishLoad(WebView& webView) { (void)webView; }
    // The load failed; the page shown before stays.
    virtual void didFailLoadWithError(WebView& webView, const net::Error& error) {
        (void)webView;
        (void)error;
    }
};

} // namespace web
