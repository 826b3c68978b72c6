/*
 * Resolves host names from the environment and a hosts file, and turns them into the addresses and
 * identity texts a KCConfig holds. Lookups go through host(), which prefers a variable from the
 * table and otherwise reads the JSON file; urlOn() then adds a scheme where the host has none. The
 * constructor stores most results as members, so a later change in the environment reaches them
 * only through a setter, buildApiUrl() or a new object. Texts built on request, such as the store
 * review URL, look their host up again at each call.
 */
#include "core/KCConfig.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"

#include <cstdlib>

namespace {

namespace text = base::text;

// Ties a key of the hosts file, which is also the argument of KCConfig::host(), to the environment
// variable that overrides it.
struct HostSetting {
    std::string_view name;
    const char* variable;
};

// A name absent from this table can still be answered by the hosts file; it just has no variable
// to override it.
constexpr HostSetting kHostSettings[] = {
    {"api", "KELVOR_API_HOST"},
    {"chat", "KELVOR_CHAT_HOST"},
    {"chatPort", "KELVOR_CHAT_PORT"},
    {"web", "KELVOR_WEB_HOST"},
    {"mobileWeb", "KELVOR_MOBILE_WEB_HOST"},
    {"search", "KELVOR_SEARCH_HOST"},
    {"shake", "KELVOR_SHAKE_HOST"},
    {"accountSecurity", "KELVOR_ACCOUNT_SECURITY_HOST"},
    {"appCenter", "KELVOR_APP_CENTER_HOST"},
    {"failover", "KELVOR_FAILOVER_HOST"},
    {"diagnosis", "KELVOR_DIAGNOSIS_HOST"},
    {"headResize", "KELVOR_HEAD_RESIZE_HOST"},
    {"emoticon", "KELVOR_EMOTICON_HOST"},
    {"shortLink", "KELVOR_SHORT_LINK_HOST"},
    {"login", "KELVOR_LOGIN_HOST"},
    {"oauth", "KELVOR_OAUTH_HOST"},
    {"store", "KELVOR_STORE_HOST"},
};

// Used when the configured port is not within 1 to 65535.
constexpr uint16_t kDefaultChatPort = 25553;
// Remote-notification types that make pushes visible: badge (1) and alert (4).
constexpr uint32_t kVisiblePushTypes = 5;

// Reads and parses the file anew at each call. Failures come back as a null value, which host()
// turns into an empty text.
base::Value hostsFile() {
    std::filesystem::path file;
    // A file chosen by the variable is final: if it cannot be read, the bundled one is not tried
    // instead.
    if (const char* chosen = std::getenv("KELVOR_HOSTS_FILE"); chosen != nullptr && *chosen != '\0') {
        file = chosen;
    } else if (auto bundled = KLBundle::pathForResource("hosts", "json")) {
        file = *bundled;
    } else {
        return base::Value();
    }
    const auto bytes = base::AtomicFile::read(file);
    // A failed read is turned into the same error type as a failed parse, so one branch below logs
    // both.
    auto parsed = bytes ? base::Json::read(std::span<const uint8_t>(*bytes)) : base::fail(base::kFileDomain, 0, "cannot be read");
    if (!parsed) {
        base::log(base::LogLevel::Warning, "hosts file unreadable: " + file.string() + ": " + parsed.error().message());
        return base::Value();
    }
    return std::move(*parsed);
}

std::string plainHttp(std::string_view host, std::string_view pathAndQuery = {}) {
    return KCConfig::urlOn(host, pathAndQuery);
}

} // namespace

std::shared_ptr<KCConfig> KCConfig::globalConfig() {
    return base::SharedInstance<KCConfig>::get([] { return std::make_shared<KCConfig>(); });
}

// Whoever still holds the earlier shared_ptr keeps using the old object; only later globalConfig()
// calls see the new one.
void KCConfig::setGlobalConfig(std::shared_ptr<KCConfig> config) {
    base::assertMainThread();
    base::SharedInstance<KCConfig>::replace(std::move(config));
}

std::string KCConfig::host(std::string_view name) {
    for (const HostSetting& setting : kHostSettings) {
        if (setting.name != name) {
            continue;
        }
        // A variable set to an empty text counts as unset, so the file still decides.
        if (const char* value = std::getenv(setting.variable); value != nullptr && *value != '\0') {
            return value;
        }
        break;
    }
    const base::Value hosts = hostsFile();
    const base::Value& entry = hosts[name];
    // An entry need not be a string: description() gives a text for other kinds too, such as a
    // port written as a number.
    return entry.isNull() ? std::string() : NSObjectKNAdditions::description(entry);
}

std::string KCConfig::urlOn(std::string_view host, std::string_view pathAndQuery) {
    const bool hasScheme = host.starts_with("http://") || host.starts_with("https://");
    std::string_view bare = host;
    while (hasScheme && bare.ends_with('/')) {
        bare.remove_suffix(1);
    }
    return (hasScheme ? std::string() : std::string("http://")) + std::string(bare) + std::string(pathAndQuery);
}

std::string KCConfig::storeReviewURL() const {
    return urlForHost("store", "/app/" + appStoreId_ + "/review");
}

std::string KCConfig::urlForHost(std::string_view name, std::string_view pathAndQuery) {
    const std::string configured = host(name);
    return configured.empty() ? std::string() : urlOn(configured, pathAndQuery);
}

KCConfig::KCConfig()
    : appStoreId_("591823046"), appBundleID_(KLBundle::objectForInfoDictionaryKey("CFBundleIdentifier").value_or("")),
      appId_("200417"), fromID_("9100301"), apiKey_("7c6f03e71ee6565d3ff912002d9c72cd"),
      appSecretKey_("d472ace444e2e4f9e4ffb15174f13567"), clientName_("sondrik_iphone"),
      version_(KLBundle::objectForInfoDictionaryKey("CFBundleVersion").value_or("")),
      deviceModel_(UIDeviceIdentifierAddition::machineModelName()),
      appCenterURL_(plainHttp(host("appCenter"), "/?access_version=1")), chatServerVersion_("18"),
      talkServerAddr_(host("chat")), wapInfoStage_("client"), wapInfoDeviceId_("iphone"),
      shakeHostURL_(plainHttp(host("shake"))), findPeopleURL_(plainHttp(host("search"), "/client/search")),
      helpURL_(plainHttp(host("mobileWeb"), "/help/guestbook.do?")), v_("1.0"), pubdate_("20120912"),
      buildVersion_(KLBundle::objectForInfoDictionaryKey("Build version").value_or("")) {
    accountSecurityHostURL_ = plainHttp(host("accountSecurity"));
    // Asserts the main thread, so a KCConfig must also be constructed there.
    buildApiUrl();
    const std::string port = host("chatPort");
    const int64_t number = text::longLongValue(port);
    // The range is checked before the cast because a narrowing cast would wrap: 70000 would become
    // 4464, but here gives 25553.
    talkServerPort_ = number > 0 && number <= UINT16_MAX ? static_cast<uint16_t>(number) : kDefaultChatPort;
    // Without a default web host there is no page to point at; an empty address beats "http:///register".
    if (const auto& webHost = TesselSettings::shareInstance().defaultHost()) {
        registerURL_ = plainHttp(*webHost, "/register");
        findPasswordURL_ = plainHttp(*webHost, "/reset_password");
    }
    // The first entry of the list is taken; without a list, or when that entry is no string, the
    // language stays unset.
    if (const auto languages = base::UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages");
        languages && !languages->empty()) {
        if (const auto first = (*languages)[0].asString()) {
            currentLanguage_ = std::string(*first);
        }
    }
    // Taken from the members as they are now; a later setVersion() or setFromID() does not alter
    // this text, which then needs setClientInfo().
    clientInfo_ = buildClientInfo(deviceModel_, fromID_, version_);
}

void KCConfig::buildApiUrl() {
    sequence_.check();
    base::assertMainThread();
    // The variable's text is used exactly as given: no scheme and no "/api" is added.
    if (const char* whole = std::getenv("KELVOR_API_URL"); whole != nullptr && *whole != '\0') {
        apiURL_ = whole;
        return;
    }
    apiURL_ = plainHttp(host("api"), "/api");
}

std::string KCConfig::udid() const {
    return UIDeviceIdentifierAddition::macAddress();
}

std::string KCConfig::pushSettingEnable() const {
    // One matching bit is enough: types 3 (1 + 2) give "true" because 3 & 5 is 1, while 2 alone
    // gives "false". The answer is text, not a bool.
    return (device::Device::enabledRemoteNotificationTypes() & kVisiblePushTypes) != 0 ? "true" : "false";
}

std::string KCConfig::reachableHostname() const {
    return host("web");
}

std::string KCConfig::firstRunTag() const {
    // The version is part of the tag, so a new version has a tag of its own.
    return "first_run_v" + version_;
}

std::string KCConfig::buildClientInfo(std::string_view deviceModel, std::string_view fromID, std::string_view version) {
    // Without a main screen both stay zero and the text reads "0X0".
    double width = 0;
    double height = 0;
    if (const auto screen = device::Device::mainScreen()) {
        width = screen->width;
        height = screen->height;
        // Points become pixels here; a scale of about zero is ignored so that it cannot wipe out
        // the size. A screen 320 wide and 480 high at scale 2 is written height first, as
        // "960X640".
        if (screen->scale > 0.001) {
            width *= screen->scale;
            height *= screen->scale;
        }
    }
    const auto carrier = UIDeviceIdentifierAddition::carrierCode();
    // One identifier fills both "uniqid" and "mac", and it is the same one udid() returns.
    const std::string identifier = UIDeviceIdentifierAddition::macAddress();
    // "other" ends in a comma even without a carrier code, when it is just ",".
    const base::Dictionary info{
        {"model", deviceModel},
        {"uniqid", identifier},
        {"mac", identifier},
        {"os", device::Device::systemName() + device::Device::systemVersion()},
        {"screen", text::format("%.0fX%.0f", height, width)},
        {"from", fromID},
        {"version", version},
        {"other", carrier.value_or("") + ","},
    };
    return base::Json::write(base::Value(info));
}
