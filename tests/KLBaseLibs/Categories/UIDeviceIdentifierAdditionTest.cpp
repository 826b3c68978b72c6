/*
 * Checks the device answers of UIDeviceIdentifierAddition against made-up surroundings: a settable
 * device profile, a keychain in a temporary folder, a settable host resolver and a small HTTP
 * server on loopback. The first three are global state, so the fixture resets them after each
 * test. The model tests map codes to names, the profile tests change the profile and ask again,
 * and the network test follows the diagnosis from the address page through a name lookup to the
 * verdict page.
 */
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/KVKeyChain.h"

#include "platform/device/Device.h"
#include "platform/net/HostResolver.h"

#include "tests/support/TempDir.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using U = UIDeviceIdentifierAddition;

class UIDeviceIdentifierAdditionTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path()));
        device::Device::setProfile({});
    }
    // Runs while dir still exists, since members are destroyed later; the keychain is let go
    // before its folder disappears. Battery monitoring is switched off because asking for the
    // battery value turns it on.
    void TearDown() override {
        KVKeyChain::setKeychain(nullptr);
        device::Device::setProfile({});
        device::Device::setBatteryMonitoringEnabled(false);
        net::HostResolver::setResolver({});
    }
    static void use(device::DeviceProfile profile) { device::Device::setProfile(std::move(profile)); }

    testsupport::TempDir dir;
};

TEST_F(UIDeviceIdentifierAdditionTest, ModelNames) {
    // The two name tables differ. An unknown code comes back unchanged as the model name, while
    // the pretty name falls back to the family: iPhone9,9 gives "iPhone". A code of no known
    // family, such as Nexus, passes through both.
    const std::tuple<const char*, const char*, const char*> models[] = {
        {"iPhone3,1", "iPhone 4 (GSM)", "iPhone 4"},
        {"iPhone5,2", "iPhone5,2", "iPhone 5"},
        {"iPhone9,9", "iPhone9,9", "iPhone"},
        {"iPod4,1", "iPod Touch 4G", "iPod 4"},
        {"iPod7,1", "iPod7,1", "iPod"},
        {"iPad3,3", "iPad-3G (4G)", "iPad 3"},
        {"iPad3,4", "iPad3,4", "iPad 4"},
        {"x86_64", "Simulator", "x86_64"},
        {"Nexus", "Nexus", "Nexus"},
    };
    for (const auto& [code, name, pretty] : models) {
        EXPECT_EQ(U::machineModelName(code), name) << code;
        EXPECT_EQ(U::prettyMachineModelName(code), pretty) << code;
    }
    // The answer depends on the model name alone, and an unknown name such as Nexus counts as able
    // to send.
    const std::pair<const char*, bool> texting[] = {
        {"iPhone 3G", true},      {"iPod Touch 4G", false}, {"Simulator", false}, {"iPad-3G (WiFi)", true},
        {"iPad 2 (WiFi)", false}, {"iPad", false},          {"Nexus", true}};
    for (const auto& [name, can] : texting) {
        EXPECT_EQ(U::canDeviceSendMessage(name), can) << name;
    }
}

TEST_F(UIDeviceIdentifierAdditionTest, AnswersFromTheProfile) {
    // The default profile from SetUp is in force up to the point where another one is set.
    EXPECT_EQ(U::machineModel(), "iPhone5,2");
    EXPECT_EQ(U::machineModelName(), "iPhone5,2");
    EXPECT_TRUE(U::isIphone5());
    EXPECT_FALSE(U::isLowLevelMachine());
    EXPECT_TRUE(U::isMainCatalogSupportEmmiter());
    EXPECT_FALSE(U::isDeviceiPad());
    EXPECT_EQ(U::carrierCode(), "46000");
    EXPECT_EQ(U::carrierName(), "中国移动");
    // The height is that of the screen less 20 points: 568 - 20 = 548. Without a screen the same
    // subtraction gives -20 below.
    EXPECT_EQ(U::screenSize(), gfx::Size(320, 548));
    EXPECT_EQ(U::mainScreenHeight(), 568);
    EXPECT_TRUE(U::isRetina4inch());
    EXPECT_EQ(U::getBatteryValue(), 1.0f) << "asking switches monitoring on";
    EXPECT_EQ(U::getBatteryState(), device::BatteryState::Unplugged);

    device::DeviceProfile old;
    old.machine = "iPhone3,1";
    old.screen = device::Screen{320, 480, 2};
    old.carrier.reset();
    use(old);
    // This model is not low level and still lacks emitter support, so the two checks draw their
    // lines at different models.
    EXPECT_FALSE(U::isLowLevelMachine());
    EXPECT_FALSE(U::isMainCatalogSupportEmmiter());
    EXPECT_FALSE(U::isRetina4inch());
    EXPECT_FALSE(U::carrierCode().has_value());
    old.machine = "iPhone2,1";
    old.screen.reset();
    use(old);
    EXPECT_TRUE(U::isLowLevelMachine());
    EXPECT_EQ(U::screenSize(), gfx::Size(0, -20)) << "no main screen";
}

TEST_F(UIDeviceIdentifierAdditionTest, SystemFiguresAndIdentifier) {
    EXPECT_GT(U::freeMemory(), 0u);
    EXPECT_GT(U::usedMemory(), 0u);
    EXPECT_GT(U::totalSpace(), 0);
    EXPECT_LE(U::freeSpace(), U::totalSpace());
    // With no server addresses to list, only the heading line comes back.
    EXPECT_EQ(U::getDNSServers(), "DNS Addresses \n");
    // Despite the name, the result is a 36-character identifier, and asking again must return the
    // same one.
    const std::string identifier = U::macAddress();
    EXPECT_EQ(identifier.size(), 36u);
    EXPECT_EQ(U::macAddress(), identifier);
}

// The diagnosis host: an address page that sets a session cookie and a verdict page.
class DiagnosisHost {
public:
    // Binding happens here and not in the thread, so that port_ is set before host() can be
    // called. withSession decides whether the address page sends the cookie.
    explicit DiagnosisHost(bool withSession) {
        server_.Get("/ip_json.php", [withSession](const httplib::Request&, httplib::Response& response) {
            if (withSession) {
                response.set_header("Set-Cookie", "PHPSESSID=s3ss10n; path=/");
            }
            response.set_content("198.51.100.9", "text/plain");
        });
        server_.Get("/client_check_dns_json.php", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"dns":"ok","ip":"198.51.100.9"})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // Waits until the server runs, because a stop that comes before listening has begun would have
    // no effect and join would then wait forever.
    ~DiagnosisHost() {
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
        server_.stop();
        thread_.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(UIDeviceIdentifierAdditionTest, NetworkDiagnosis) {
    DiagnosisHost diagnosis(true);
    std::string asked;
    // Records the name asked for and answers with two addresses. Loopback is only the second, so
    // the check must look through the whole list.
    net::HostResolver::setResolver([&asked](std::string_view name) -> std::optional<std::vector<std::string>> {
        asked = std::string(name);
        return std::vector<std::string>{"10.1.1.1", "127.0.0.1"};
    });
    const auto verdict = U::externalIPInfo(diagnosis.host());
    ASSERT_TRUE(verdict.has_value());
    EXPECT_EQ((*verdict)["dns"], base::Value("ok"));
    // The name asked for carries the host without its port.
    EXPECT_TRUE(asked.ends_with(".111111-198.51.100.9-s3ss10n.127.0.0.1")) << asked;

    net::HostResolver::setResolver([](std::string_view) { return std::vector<std::string>{"10.1.1.1"}; });
    EXPECT_FALSE(U::externalIPInfo(diagnosis.host()).has_value()) << "not resolved to loopback";
    EXPECT_FALSE(U::externalIPInfo(std::nullopt).has_value());

    DiagnosisHost withoutSession(false);
    EXPECT_FALSE(U::externalIPInfo(withoutSession.host()).has_value()) << "no session cookie";
}

} // namespace
