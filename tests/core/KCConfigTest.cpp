/*
 * Checks that the config object turns device state, host settings and the keychain into the
 * strings the client sends. A test sets a device profile or environment variables, then usually
 * builds a fresh KCConfig and compares what its getters return. Those inputs are process-wide, as
 * are the global config and the shared file locations, so the fixture resets the device profile,
 * keychain, host variables and global config around each test. Expected hosts come from the
 * resources folder unless a test overrides them through the environment.
 */
#include "core/KCConfig.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"

#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Device.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

// Cleared before and after each test, so a value exported in the developer's shell cannot change
// an expected host and one test's overrides cannot reach the next. A test that sets a further
// variable needs it listed here.
constexpr const char* kHostVariables[] = {"KELVOR_HOSTS_FILE",    "KELVOR_API_HOST",        "KELVOR_CHAT_HOST",
                                          "KELVOR_CHAT_PORT",     "KELVOR_WEB_HOST",        "KELVOR_MOBILE_WEB_HOST",
                                          "KELVOR_SEARCH_HOST",   "KELVOR_SHAKE_HOST",      "KELVOR_APP_CENTER_HOST",
                                          "KELVOR_FAILOVER_HOST", "KELVOR_DIAGNOSIS_HOST",  "KELVOR_HEAD_RESIZE_HOST",
                                          "KELVOR_EMOTICON_HOST", "KELVOR_SHORT_LINK_HOST", "KELVOR_LOGIN_HOST",
                                          "KELVOR_OAUTH_HOST",    "KELVOR_API_URL"};

// Each test gets its own fixture object, and so an empty keychain and a fresh identifier.
class KCConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* variable : kHostVariables) {
            unsetenv(variable);
        }
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
        device::Device::setProfile({});
    }
    void TearDown() override {
        for (const char* variable : kHostVariables) {
            unsetenv(variable);
        }
        // Lets go of the keychain while its folder still exists, since dir is destroyed only after
        // TearDown has run.
        KVKeyChain::setKeychain(nullptr);
        device::Device::setProfile({});
        KCConfig::setGlobalConfig(nullptr);
    }

    // Parses the JSON text back into a dictionary so tests compare values and not key order. It
    // uses EXPECT because ASSERT macros need a void function; on a parse failure the text is
    // printed and an empty value is returned, which makes the caller's own checks fail too.
    static base::Value clientInfoOf(const KCConfig& config) {
        const auto parsed = base::Json::read(config.clientInfo());
        EXPECT_TRUE(parsed) << config.clientInfo();
        return std::move(parsed).value_or(base::Value());
    }

    // Holds the keychain file and serves as the root for the shared file locations.
    testsupport::TempDir dir;
};

TEST_F(KCConfigTest, ClientInfoDescribesTheDevice) {
    const KCConfig config;
    const base::Value info = clientInfoOf(config);
    // The count catches an added field, which the checks by name below would miss.
    EXPECT_EQ(info.size(), 8u);
    EXPECT_EQ(info["model"], base::Value("iPhone5,2"));
    EXPECT_EQ(info["uniqid"], base::Value(config.udid()));
    EXPECT_EQ(info["mac"], base::Value(config.udid()));
    EXPECT_EQ(info["os"], base::Value("iPhone OS6.1"));
    // The longer side comes first, in pixels: 568 points times scale 2 gives 1136, and 320 times 2
    // gives 640.
    EXPECT_EQ(info["screen"], base::Value("1136X640"));
    EXPECT_EQ(info["from"], base::Value(config.fromID()));
    EXPECT_EQ(info["version"], base::Value("5.9"));
    EXPECT_EQ(info["other"], base::Value("46000,"));
    EXPECT_EQ(config.clientInfo().find("\": "), std::string::npos) << "compact JSON";
    EXPECT_EQ(config.clientInfo().find("\", \""), std::string::npos);
    EXPECT_EQ(config.clientInfo().find('\n'), std::string::npos);
    // The length of a hyphenated UUID: 32 hex digits and 4 hyphens.
    EXPECT_EQ(config.udid().size(), 36u);
    // A second object must give the same identifier, so it cannot be state of one instance.
    EXPECT_EQ(config.udid(), KCConfig().udid()) << "stable across calls";
}

// Screen is height times scale, then width times scale. A scale of 0.0005 would shrink 480 to
// almost nothing, so it is treated like scale 1 and the points are sent. Without a carrier the
// part before the comma in "other" is empty, but the comma stays.
TEST_F(KCConfigTest, ClientInfoEdgeDevices) {
    struct Case {
        const char* name;
        std::optional<device::Screen> screen;
        bool sim;
        const char* expectedScreen;
        const char* expectedOther;
    };
    const Case cases[] = {
        {"no SIM", device::Screen{320, 568, 2}, false, "1136X640", ","},
        {"scale 1 sends points", device::Screen{320, 480, 1}, true, "480X320", "46000,"},
        {"tiny scale is ignored", device::Screen{320, 480, 0.0005}, true, "480X320", "46000,"},
        {"no main screen", std::nullopt, true, "0X0", "46000,"},
    };
    for (const Case& c : cases) {
        device::DeviceProfile profile;
        profile.screen = c.screen;
        if (!c.sim) {
            profile.carrier.reset();
        }
        device::Device::setProfile(profile);
        const base::Value info = clientInfoOf(KCConfig());
        EXPECT_EQ(info["screen"], base::Value(c.expectedScreen)) << c.name;
        EXPECT_EQ(info["other"], base::Value(c.expectedOther)) << c.name;
    }
}

TEST_F(KCConfigTest, ClientInfoIsBuiltOnce) {
    const KCConfig config;
    // This first read comes before the carrier is removed. The same object must go on returning
    // that text, while a config built later would pick up the new profile, as the edge device
    // cases show.
    const std::string before = config.clientInfo();
    device::DeviceProfile noSim;
    noSim.carrier.reset();
    device::Device::setProfile(noSim);
    EXPECT_EQ(config.clientInfo(), before) << "a later change of carrier does not reach it";
}

TEST_F(KCConfigTest, IdentifierIsMadeAgainAfterTheItemGoes) {
    const KCConfig config;
    const std::string first = config.udid();
    // Removes the stored identifier behind the back of a live config. The next call has to notice,
    // because udid() goes back to the keychain and does not keep a copy in the object.
    ASSERT_TRUE(KVKeyChain::deleteData(KVKeyChain::kUUIDStringKey));
    const std::string second = config.udid();
    EXPECT_NE(second, first);
    // The replacement is stored as well, otherwise each call would make another one.
    EXPECT_EQ(config.udid(), second);
}

TEST_F(KCConfigTest, FixedValuesAndTags) {
    KCConfig config;
    EXPECT_EQ(config.apiKey(), "7c6f03e71ee6565d3ff912002d9c72cd");
    EXPECT_EQ(config.appSecretKey(), "d472ace444e2e4f9e4ffb15174f13567");
    EXPECT_EQ(config.clientName(), "sondrik_iphone");
    EXPECT_EQ(config.v(), "1.0");
    EXPECT_EQ(config.chatServerVersion(), "18");
    EXPECT_EQ(config.talkServerPort(), 25553);
    EXPECT_EQ(config.wapInfoStage(), "client");
    EXPECT_EQ(config.wapInfoDeviceId(), "iphone");
    EXPECT_EQ(config.pubdate(), "20120912");
    EXPECT_FALSE(config.chatHostURL().has_value());
    EXPECT_EQ(config.appStoreId().size(), 9u);
    EXPECT_EQ(config.appId().size(), 6u);
    EXPECT_EQ(config.fromID().size(), 7u);
    EXPECT_EQ(config.appBundleID(), "com.kelvor-inc.iphone");
    EXPECT_FALSE(config.buildVersion().empty());
    EXPECT_EQ(config.deviceModel(), "iPhone5,2");

    EXPECT_EQ(config.firstRunTag(), "first_run_v5.9");
    // The tag is put together from the current version when asked for, so a new version yields a
    // new tag and counts as a first run again.
    config.setVersion("6.0.1");
    EXPECT_EQ(config.firstRunTag(), "first_run_v6.0.1");
}

TEST_F(KCConfigTest, HostsFromTheFileAndTheEnvironment) {
    KCConfig config;
    EXPECT_EQ(config.apiURL(), "http://api.kelvor.com/api");
    EXPECT_EQ(config.talkServerAddr(), "talk.kelvor.com");
    EXPECT_EQ(config.reachableHostname(), "www.kelvor.com");
    EXPECT_EQ(config.registerURL(), "http://m.kelvor.com/register");
    EXPECT_EQ(config.findPasswordURL(), "http://m.kelvor.com/reset_password");
    EXPECT_EQ(config.helpURL(), "http://m.kelvor.com/help/guestbook.do?");
    EXPECT_EQ(config.findPeopleURL(), "http://search.m.kelvor.com/client/search");
    EXPECT_EQ(config.shakeHostURL(), "http://shake.kelvor.com");
    EXPECT_EQ(config.appCenterURL(), "http://app.kelvor.com/?access_version=1");

    // A host switch lasts until the default is built again (every return to the foreground).
    config.setApiURL("http://10.0.0.9/api");
    config.buildApiUrl();
    EXPECT_EQ(config.apiURL(), "http://api.kelvor.com/api");

    setenv("KELVOR_API_HOST", "127.0.0.1:18080", 1);
    setenv("KELVOR_CHAT_HOST", "127.0.0.1", 1);
    setenv("KELVOR_CHAT_PORT", "18081", 1);
    setenv("KELVOR_FAILOVER_HOST", "127.0.0.1:18082", 1);
    // Built after the variables are set. The static host() calls below also see overrides made
    // after earlier lookups, so host values must not be cached for the life of the process.
    const KCConfig local;
    EXPECT_EQ(local.apiURL(), "http://127.0.0.1:18080/api");
    EXPECT_EQ(local.talkServerAddr(), "127.0.0.1");
    EXPECT_EQ(local.talkServerPort(), 18081);
    EXPECT_EQ(KCConfig::host("failover"), "127.0.0.1:18082");
    EXPECT_EQ(KCConfig::host("diagnosis"), "diag.kelvor.com");
    EXPECT_EQ(KCConfig::host("headResize"), "head.kelvor.com");
    EXPECT_EQ(KCConfig::host("shortLink"), "t.kelvor.cn");
    EXPECT_EQ(KCConfig::host("unknown"), "");

    // Port numbers end at 65535, so 99999 parses as a number but is out of range.
    setenv("KELVOR_CHAT_PORT", "99999", 1);
    EXPECT_EQ(KCConfig().talkServerPort(), 25553) << "an impossible port falls back to the default";

    const std::filesystem::path other = dir / "hosts.json";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // config reads it.
    std::ofstream(other) << R"({"api": "api.other.test"})";
    // The variable wins over the hosts file, so it has to go before the file's api entry can show.
    unsetenv("KELVOR_API_HOST");
    setenv("KELVOR_HOSTS_FILE", other.c_str(), 1);
    EXPECT_EQ(KCConfig().apiURL(), "http://api.other.test/api");
}

TEST_F(KCConfigTest, AHostMayCarryItsSchemeAndTheApiItsWholeUrl) {
    struct Case {
        const char* host;
        const char* url;
    };
    const Case cases[] = {
        {"api.test", "http://api.test/api"},
        {"api.test:8443", "http://api.test:8443/api"},
        {"https://api.test:8443", "https://api.test:8443/api"},
        {"https://api.test/", "https://api.test/api"},
        {"http://127.0.0.1:9", "http://127.0.0.1:9/api"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        setenv("KELVOR_API_HOST", c.host, 1);
        EXPECT_EQ(KCConfig().apiURL(), c.url);
        EXPECT_EQ(KCConfig::urlForHost("api", "/api"), c.url);
    }
    setenv("KELVOR_SHAKE_HOST", "https://shake.test", 1);
    EXPECT_EQ(KCConfig().shakeHostURL(), "https://shake.test");

    // KELVOR_API_HOST still holds the last case of the loop here, so this also shows that the
    // whole URL takes precedence over the host. It is used as it stands, with no "/api" added.
    setenv("KELVOR_API_URL", "https://secure.test/v2/api", 1);
    KCConfig config;
    EXPECT_EQ(config.apiURL(), "https://secure.test/v2/api");
    config.setApiURL("http://10.0.0.9/api");
    // Rebuilding drops the switched address and goes back to the URL from the environment, not to
    // one made from the host.
    config.buildApiUrl();
    EXPECT_EQ(config.apiURL(), "https://secure.test/v2/api");
    // An unknown name gives an empty string, not a scheme and path with no host between them.
    EXPECT_EQ(KCConfig::urlForHost("unknown", "/x"), "");
}

TEST_F(KCConfigTest, PushSettingAndLanguage) {
    // The types are bit flags. Bit 1 or bit 4 is enough to enable the setting, while 2 alone is
    // not: 7 is 1+2+4 and gives "true". The result is text, not a bool.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "false"}, {1, "true"}, {2, "false"}, {4, "true"}, {7, "true"}};
    for (const auto& [types, expected] : cases) {
        device::DeviceProfile profile;
        profile.remoteNotificationTypes = types;
        device::Device::setProfile(profile);
        EXPECT_EQ(KCConfig().pushSettingEnable(), expected) << types;
    }
    base::UserDefaults::standardUserDefaults().registerDefaults({{"AppleLanguages", base::Array{"zh-Hans", "en"}}});
    // The first entry of the language list is the current one.
    EXPECT_EQ(KCConfig().currentLanguage(), "zh-Hans");
}

TEST_F(KCConfigTest, GlobalConfigIsSharedAndReplaceable) {
    const auto first = KCConfig::globalConfig();
    // Repeated calls return the same instance, compared by pointer. TearDown clears it so that the
    // replacement below does not outlive this test.
    EXPECT_EQ(KCConfig::globalConfig(), first);
    const auto replacement = std::make_shared<KCConfig>();
    KCConfig::setGlobalConfig(replacement);
    EXPECT_EQ(KCConfig::globalConfig(), replacement);
}

} // namespace
