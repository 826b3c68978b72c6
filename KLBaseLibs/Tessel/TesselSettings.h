#pragma once
// The hybrid pages' settings: read once from the property list "tessel" of the framework's bundle
// ("tessel.bundle" in the application's resources), they give the URL map of the product's own web hosts,
// the plug-in table and the default web hosts, and hold the common query that every page URL of the
// product's hosts carries (client_info, appid, os_version, sid ...).
//
// One object for the process, created on first use and changed on the main thread only. A missing or
// unreadable settings file leaves the map, plug-ins and hosts empty; pages still load.
//
// KELVOR_TESSEL_HOST, when set, replaces the file's default host for a run (a stand-in web host), which takes
// the URL templates of the file's default host and joins the product's hosts.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TesselSettings {
public:
    static constexpr std::string_view kBundleName = "tessel.bundle";

    static TesselSettings& shareInstance();

    // Settings read from a framework bundle folder; shareInstance() reads the application's own.
    explicit TesselSettings(std::filesystem::path bundlePath);

    const base::Value& settings() const { return settings_; }
    const base::Value& urlMapSettings() const { return urlMapSettings_; }
    void setUrlMapSettings(base::Value map) { urlMapSettings_ = std::move(map); }
    const base::Value& pluginSettings() const { return pluginSettings_; }
    void setPluginSettings(base::Value plugins) { pluginSettings_ = std::move(plugins); }
    const std::vector<std::string>& hostArray() const { return hostArray_; }
    void setHostArray(std::vector<std::string> hosts) { hostArray_ = std::move(hosts); }

    // The common query of the product's pages; starts empty.
    base::Dictionary& additionalQuery() { return additionalQuery_; }

    const std::optional<std::string>& defaultHost() const { return defaultHost_; }
    void setDefaultHost(std::optional<std::string> host) { defaultHost_ = std::move(host); }
    const std::optional<std::string>& defaultSiteHost() const { return defaultSiteHost_; }
    // A host that serves the product's pages for a run: the templates of the current default host are copied
    // under it, it joins hostArray and becomes the default host.
    void addTestingHost(const std::string& host);

    // The platform web view's own agent.
    const std::string& webViewUserAgent() const { return webViewUserAgent_; }
    void setWebViewUserAgent(std::string agent) { webViewUserAgent_ = std::move(agent); }

    // The network is reachable over Wi-Fi, or over mobile data.
    bool isWifi() const;
    bool isWWAN() const;

    // Resources of the framework bundle.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<base::Bytes> getBundleData(std::string_view name, std::string_view type) const;
    // "name.type", split at the first ".".
    std::optional<base::Bytes> getBundleDataWithFullName(std::string_view fileName) const;
    std::optional<base::Value> getBundlePlist(std::string_view name) const;

private:
    std::filesystem::path bundlePath_;
    base::Value settings_;
    base::Value urlMapSettings_;
    base::Value pluginSettings_;
    std::vector<std::string> hostArray_;
    base::Dictionary additionalQuery_;
    std::optional<std::string> defaultHost_;
    std::optional<std::string> defaultSiteHost_;
    std::string webViewUserAgent_;
    base::SequenceChecker sequence_;
};
