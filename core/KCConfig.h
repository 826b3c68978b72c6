#pragma once
// The client's configuration: its identity towards the servers (keys, ids, version), the API base URL, the
// chat server and the addresses of a few web pages, and the client_info text that rides on every API call,
// built once when the object is made.
//
// Host names come from "hosts.json" in the application's resources, each replaceable for a run by an
// environment variable, so the same binary talks to the stand-in servers on 127.0.0.1 or to a deployment:
//   KELVOR_HOSTS_FILE       another hosts file
//   KELVOR_API_HOST         the API host ("host" or "host:port"), "api"
//   KELVOR_API_URL          the whole API base URL ("https://host/api"), before KELVOR_API_HOST
//   KELVOR_CHAT_HOST        the chat server, "chat";     KELVOR_CHAT_PORT its port, "chatPort" (25553)
//   KELVOR_WEB_HOST         the main web host, "web"
//   KELVOR_MOBILE_WEB_HOST  the mobile web host, "mobileWeb"
//   KELVOR_SEARCH_HOST      the mobile search host, "search"
//   KELVOR_SHAKE_HOST       the shake service host, "shake"
//   KELVOR_ACCOUNT_SECURITY_HOST  the account-security pages (binding a phone), "accountSecurity"
//   KELVOR_APP_CENTER_HOST  the application-centre host, "appCenter"
//   KELVOR_FAILOVER_HOST    the host that lists other API hosts, "failover"
//   KELVOR_DIAGNOSIS_HOST   the network-diagnosis host, "diagnosis"
//   KELVOR_HEAD_RESIZE_HOST the image server that resizes head pictures, "headResize"
//   KELVOR_EMOTICON_HOST    the service that gives the picture of an emoticon code, "emoticon"
//   KELVOR_SHORT_LINK_HOST  the host of short links in texts, "shortLink"
//   KELVOR_LOGIN_HOST       the web sign-in pages of single sign-on, "login"
//   KELVOR_OAUTH_HOST       the authorise pages that give access tokens, "oauth"
//   KELVOR_STORE_HOST       the application store's web pages (this client's review page), "store"
// A host may carry its scheme ("https://host:port"); one without speaks plain http.
// The hybrid pages' default host comes from their own settings (KELVOR_TESSEL_HOST, see TesselSettings).
//
// Made and changed on the main thread; requests read it when they build a call.

#include "platform/base/SequenceChecker.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCConfig {
public:
    static std::shared_ptr<KCConfig> globalConfig();
    static void setGlobalConfig(std::shared_ptr<KCConfig> config);

    // The configured host of a name above ("api", "chat" ...), after its environment variable; empty when
    // neither says.
    static std::string host(std::string_view name);
    // The URL of a path on the configured host of a name: the host's own scheme, else "http://"; empty when
    // no host is configured.
    static std::string urlForHost(std::string_view name, std::string_view pathAndQuery = {});
    // A URL of a host text as configured ("host", "host:port" or "https://host").
    static std::string urlOn(std::string_view host, std::string_view pathAndQuery = {});

    KCConfig();

    // The API URL back to the default, undoing a host switch.
    void buildApiUrl();

    std::string udid() const;              // the device identifier, "-1" when there is none
    std::string pushSettingEnable() const; // "true" when badges or alerts are enabled
    std::string reachableHostname() const; // the main web host
    std::string firstRunTag() const;       // "first_run_<version>"

    const std::string& appStoreId() const { return appStoreId_; }
    void setAppStoreId(std::string value) { appStoreId_ = std::move(value); }
    // The store's page where members review this client, a web page the desktop's browser opens.
    std::string storeReviewURL() const;
    const std::string& appBundleID() const { return appBundleID_; }
    void setAppBundleID(std::string value) { appBundleID_ = std::move(value); }
    const std::string& appId() const { return appId_; }
    void setAppId(std::string value) { appId_ = std::move(value); }
    const std::string& fromID() const { return fromID_; }
    void setFromID(std::string value) { fromID_ = std::move(value); }
    const std::string& apiURL() const { return apiURL_; }
    void setApiURL(std::string value) { apiURL_ = std::move(value); }
    const std::string& apiKey() const { return apiKey_; }
    void setApiKey(std::string value) { apiKey_ = std::move(value); }
    const std::string& appSecretKey() const { return appSecretKey_; }
    void setAppSecretKey(std::string value) { appSecretKey_ = std::move(value); }
    const std::string& clientName() const { return clientName_; }
    void setClientName(std::string value) { clientName_ = std::move(value); }
    const std::string& version() const { return version_; }
    void setVersion(std::string value) { version_ = std::move(value); }
    const std::string& deviceModel() const { return deviceModel_; }
    void setDeviceModel(std::string value) { deviceModel_ = std::move(value); }
    const std::string& clientInfo() const { return clientInfo_; }
    void setClientInfo(std::string value) { clientInfo_ = std::move(value); }
    const std::optional<std::string>& chatHostURL() const { return chatHostURL_; }
    void setChatHostURL(std::optional<std::string> value) { chatHostURL_ = std::move(value); }
    const std::string& appCenterURL() const { return appCenterURL_; }
    void setAppCenterURL(std::string value) { appCenterURL_ = std::move(value); }
    const std::string& chatServerVersion() const { return chatServerVersion_; }
    void setChatServerVersion(std::string value) { chatServerVersion_ = std::move(value); }
    const std::string& talkServerAddr() const { return talkServerAddr_; }
    void setTalkServerAddr(std::string value) { talkServerAddr_ = std::move(value); }
    uint16_t talkServerPort() const { return talkServerPort_; }
    void setTalkServerPort(uint16_t value) { talkServerPort_ = value; }
    const std::string& wapInfoStage() const { return wapInfoStage_; }
    void setWapInfoStage(std::string value) { wapInfoStage_ = std::move(value); }
    const std::string& wapInfoDeviceId() const { return wapInfoDeviceId_; }
    void setWapInfoDeviceId(std::string value) { wapInfoDeviceId_ = std::move(value); }
    const std::string& shakeHostURL() const { return shakeHostURL_; }
    void setShakeHostURL(std::string value) { shakeHostURL_ = std::move(value); }
    const std::string& accountSecurityHostURL() const { return accountSecurityHostURL_; }
    const std::string& findPeopleURL() const { return findPeopleURL_; }
    void setFindPeopleURL(std::string value) { findPeopleURL_ = std::move(value); }
    const std::string& registerURL() const { return registerURL_; }
    void setRegisterURL(std::string value) { registerURL_ = std::move(value); }
    const std::string& findPasswordURL() const { return findPasswordURL_; }
    void setFindPasswordURL(std::string value) { findPasswordURL_ = std::move(value); }
    const std::string& helpURL() const { return helpURL_; }
    void setHelpURL(std::string value) { helpURL_ = std::move(value); }
    const std::string& v() const { return v_; }
    void setV(std::string value) { v_ = std::move(value); }
    const std::optional<std::string>& currentLanguage() const { return currentLanguage_; }
    void setCurrentLanguage(std::optional<std::string> value) { currentLanguage_ = std::move(value); }
    const std::string& pubdate() const { return pubdate_; }
    void setPubdate(std::string value) { pubdate_ = std::move(value); }
    const std::string& buildVersion() const { return buildVersion_; }
    void setBuildVersion(std::string value) { buildVersion_ = std::move(value); }

    // The client_info text of the device as it is now (what the constructor stores).
    static std::string buildClientInfo(std::string_view deviceModel, std::string_view fromID, std::string_view version);

private:
    std::string appStoreId_;
    std::string appBundleID_;
    std::string appId_;
    std::string fromID_;
    std::string apiURL_;
    std::string apiKey_;
    std::string appSecretKey_;
    std::string clientName_;
    std::string version_;
    std::string deviceModel_;
    std::string clientInfo_;
    std::optional<std::string> chatHostURL_;
    std::string appCenterURL_;
    std::string chatServerVersion_;
    std::string talkServerAddr_;
    uint16_t talkServerPort_ = 25553;
    std::string wapInfoStage_;
    std::string wapInfoDeviceId_;
    std::string shakeHostURL_;
    std::string accountSecurityHostURL_;
    std::string findPeopleURL_;
    std::string registerURL_;
    std::string findPasswordURL_;
    std::string helpURL_;
    std::string v_;
    std::optional<std::string> currentLanguage_;
    std::string pubdate_;
    std::string buildVersion_;
    base::SequenceChecker sequence_;
};
