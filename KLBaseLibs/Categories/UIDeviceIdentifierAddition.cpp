/*
 * Answers questions about the device: model, carrier, battery, memory, disk, screen and network.
 * Model questions start from the machine code, which one table turns into a detailed name or a
 * shorter pretty one; the capability checks then compare those detailed names as text, so table
 * and checks have to change together. Most other answers pass on what the platform layer reports,
 * with a fallback where it has nothing. The external address query is the one multi-step exchange,
 * in which each step needs the result of the one before.
 */
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "KLBaseLibs/KVKeyChain.h"

#include "platform/base/Clock.h"
#include "platform/base/Date.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Regex.h"
#include "platform/base/Text.h"
#include "platform/device/Device.h"
#include "platform/device/SystemInfo.h"
#include "platform/net/CurlHandle.h"
#include "platform/net/HostResolver.h"

#include <algorithm>
#include <cmath>

namespace {

namespace text = base::text;

// What an empty name resolves in getDNSByHostname.
constexpr std::string_view kFixedPublicHost = "www.kelvor.com";

struct ModelNames {
    std::string_view code;
    std::string_view name;   // empty: the code itself
    std::string_view pretty; // empty: the code itself
};

constexpr ModelNames kModels[] = {
    {"iPhone1,1", "iPhone 1G", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4 (GSM)", "iPhone 4"},
    {"iPhone3,3", "iPhone 4 (CDMA)", "iPhone 4"},
    {"iPhone4,1", "iPhone 4S", "iPhone 4S"},
    {"iPhone5,1", "", "iPhone 5"},
    {"iPhone5,2", "", "iPhone 5"},
    {"iPod1,1", "iPod Touch 1G", "iPod 1"},
    {"iPod2,1", "iPod Touch 2G", "iPod 2"},
    {"iPod3,1", "iPod Touch 3G", "iPod 3"},
    {"iPod4,1", "iPod Touch 4G", "iPod 4"},
    {"iPod5,1", "", "iPod 5"},
    {"iPad1,1", "iPad", "iPad"},
    {"iPad2,1", "iPad 2 (WiFi)", "iPad 2"},
    {"iPad2,2", "iPad 2 (GSM)", "iPad 2"},
    {"iPad2,3", "iPad 2 (CDMA)", "iPad 2"},
    {"iPad3,1", "iPad-3G (WiFi)", "iPad 3"},
    {"iPad3,2", "iPad-3G (4G)", "iPad 3"},
    {"iPad3,3", "iPad-3G (4G)", "iPad 3"},
    {"iPad3,4", "", "iPad 4"},
    {"i386", "Simulator", ""},
    {"x86_64", "Simulator", ""},
};

// These are spellings from the `name` column of kModels, not codes or pretty names; renaming a
// model there without changing it here drops it from the slow ones.
constexpr std::string_view kSlowModels[] = {"iPhone 1G",     "iPhone 3G",     "iPhone 3GS", "iPod Touch 1G",
                                            "iPod Touch 2G", "iPod Touch 3G", "iPad"};

// Matches the whole code, case included, and gives nullptr for an unknown one. The result points
// into the static table, so it stays valid and is not to be freed.
const ModelNames* findModel(std::string_view code) {
    const auto* found = std::find_if(std::begin(kModels), std::end(kModels),
                                     [code](const ModelNames& model) { return model.code == code; });
    return found == std::end(kModels) ? nullptr : found;
}

bool isSlowModel(std::string_view name) {
    return std::find(std::begin(kSlowModels), std::end(kSlowModels), name) != std::end(kSlowModels);
}

// Gives the total or the free bytes of the file system that holds the data folder, or -1 when the
// sizes can't be read.
int64_t sizeOrMinusOne(bool total) {
    // The data folder may not exist yet: measure the nearest folder above it that does.
    std::filesystem::path path = base::FileLocations::sharedInstance().root();
    std::error_code error;
    // The error-code form of `exists` doesn't throw; a path that can't be examined counts as
    // absent and the climb goes on. A root folder is its own parent, which ends the loop there.
    while (!path.empty() && !std::filesystem::exists(path, error) && path != path.parent_path()) {
        path = path.parent_path();
    }
    const auto sizes = device::SystemInfo::fileSystemSizes(path);
    if (!sizes) {
        return -1;
    }
    return static_cast<int64_t>(total ? sizes->totalBytes : sizes->freeBytes);
}

} // namespace

// The value is the shared UUID string from KVKeyChain, not a hardware address; "-1" stands in when
// there is none.
std::string UIDeviceIdentifierAddition::macAddress() {
    return KVKeyChain::sharedUUIDString().value_or("-1");
}

std::string UIDeviceIdentifierAddition::machineModel() {
    return device::Device::machine();
}

std::string UIDeviceIdentifierAddition::machineModelName() {
    return machineModelName(machineModel());
}

std::string UIDeviceIdentifierAddition::prettyMachineModelName() {
    return prettyMachineModelName(machineModel());
}

// Falls back to the code both for an unknown model and for a row with an empty name, so
// "iPhone5,1" comes back unchanged although its pretty name is "iPhone 5".
std::string UIDeviceIdentifierAddition::machineModelName(std::string_view code) {
    const ModelNames* model = findModel(code);
    return std::string(model && !model->name.empty() ? model->name : code);
}

std::string UIDeviceIdentifierAddition::prettyMachineModelName(std::string_view code) {
    if (const ModelNames* model = findModel(code)) {
        return std::string(model->pretty.empty() ? code : model->pretty);
    }
    // Reached only by codes outside the table: "iPhone9,1" shortens to "iPhone", and a code of no
    // listed family is returned whole.
    for (const std::string_view family : {"iPhone", "iPod", "iPad"}) {
        if (code.starts_with(family)) {
            return std::string(family);
        }
    }
    return std::string(code);
}

bool UIDeviceIdentifierAddition::isDeviceiPad() {
    return device::Device::userInterfaceIdiom() == device::UserInterfaceIdiom::Pad;
}

// Looks at the machine code, not at a name, so every code containing "iPhone5" in any letter case
// counts.
bool UIDeviceIdentifierAddition::isIphone5() {
    return text::contains(text::toLower(machineModel()), "iphone5");
}

bool UIDeviceIdentifierAddition::isLowLevelMachine() {
    return isSlowModel(machineModelName());
}

// Stricter than isLowLevelMachine: besides the slow models it rules out both iPhone 4 variants, by
// their exact detailed names.
bool UIDeviceIdentifierAddition::isMainCatalogSupportEmmiter() {
    const std::string name = machineModelName();
    return !isSlowModel(name) && name != "iPhone 4 (GSM)" && name != "iPhone 4 (CDMA)";
}

bool UIDeviceIdentifierAddition::canDeviceSendMessage() {
    return canDeviceSendMessage(machineModelName());
}

// Expects a name as machineModelName gives it, not a raw code: "Simulator" is refused, but its
// code "i386" would fall through to the final true. Names of no listed family count as able.
bool UIDeviceIdentifierAddition::canDeviceSendMessage(std::string_view name) {
    if (name.starts_with("iPhone")) {
        return true;
    }
    if (name.starts_with("iPod") || name == "Simulator") {
        return false;
    }
    if (name.starts_with("iPad")) {
        static constexpr std::string_view kCellular[] = {"CDMA", "GSM", "3G", "4G"};
        return std::any_of(std::begin(kCellular), std::end(kCellular),
                           [name](std::string_view mark) { return text::contains(name, mark); });
    }
    return true;
}

std::optional<std::string> UIDeviceIdentifierAddition::carrierName() {
    const auto carrier = device::Device::carrier();
    return carrier ? std::optional<std::string>(carrier->name) : std::nullopt;
}

std::optional<std::string> UIDeviceIdentifierAddition::carrierCode() {
    const auto carrier = device::Device::carrier();
    if (!carrier) {
        return std::nullopt;
    }
    // Joins the codes as text, country first: "460" and "00" give "46000", with leading zeros
    // preserved.
    return carrier->mobileCountryCode + carrier->mobileNetworkCode;
}

float UIDeviceIdentifierAddition::getBatteryValue() {
    // Monitoring is switched on before the level is read, and this method leaves it on afterwards.
    device::Device::setBatteryMonitoringEnabled(true);
    return device::Device::batteryLevel();
}

device::BatteryState UIDeviceIdentifierAddition::getBatteryState() {
    device::Device::setBatteryMonitoringEnabled(true);
    return device::Device::batteryState();
}

uint64_t UIDeviceIdentifierAddition::freeMemory() {
    return device::SystemInfo::freeMemory();
}

uint64_t UIDeviceIdentifierAddition::usedMemory() {
    return device::SystemInfo::residentMemory();
}

int64_t UIDeviceIdentifierAddition::freeSpace() {
    return sizeOrMinusOne(false);
}

int64_t UIDeviceIdentifierAddition::totalSpace() {
    return sizeOrMinusOne(true);
}

// The height is 20 less than the screen's: 320 by 568 gives 320 by 548. Without a screen the
// result is 0 by -20, so callers can meet a negative height.
gfx::Size UIDeviceIdentifierAddition::screenSize() {
    const auto screen = device::Device::mainScreen();
    return screen ? gfx::Size(screen->width, screen->height - 20) : gfx::Size(0, -20);
}

double UIDeviceIdentifierAddition::mainScreenHeight() {
    const auto screen = device::Device::mainScreen();
    return screen ? screen->height : 0;
}

// Accepts the same panel in two units, 320 by 568 or exactly double that. The comparison is exact
// and upright only; 568 by 320 gives false.
bool UIDeviceIdentifierAddition::isRetina4inch() {
    const auto screen = device::Device::mainScreen();
    return screen &&
           ((screen->width == 320 && screen->height == 568) || (screen->width == 640 && screen->height == 1136));
}

std::vector<std::string> UIDeviceIdentifierAddition::localIPAddresses() {
    return net::HostResolver::localAddresses();
}

// Resolves to IPv4 addresses and logs each with its position; a failed lookup is passed on as
// nothing.
std::optional<std::vector<std::string>> UIDeviceIdentifierAddition::getDNSByHostname(std::string_view hostName) {
    const auto addresses = net::HostResolver::resolveIPv4(hostName.empty() ? kFixedPublicHost : hostName);
    if (addresses) {
        for (size_t i = 0; i < addresses->size(); ++i) {
            base::log(base::LogLevel::Debug,
                      text::format("RESOLVED %d:<%s>", static_cast<int>(i), (*addresses)[i].c_str()));
        }
    }
    return addresses;
}

std::string UIDeviceIdentifierAddition::getDNSServers() {
    return "DNS Addresses \n";
}

// Asks the host for the caller's external address and a session, looks up a name built from both,
// and fetches the JSON verdict only if that lookup gives the expected answer. It gives nothing as
// soon as a checked step fails, and the requests and the lookup all run before it returns.
std::optional<base::Value> UIDeviceIdentifierAddition::externalIPInfo(std::optional<std::string_view> diagnosisHost) {
    if (!diagnosisHost) {
        return std::nullopt;
    }
    const std::string host(*diagnosisHost);
    const net::HttpResponse reply = net::CurlHandle::get("http://" + host + "/ip_json.php");
    const std::string externalAddress = reply.bodyText();
    base::log(base::LogLevel::Debug, "External IP Addr: " + externalAddress);

    // The look-behind keeps the cookie's name out of the match: "PHPSESSID=ab12; path=/" yields
    // "ab12". Being static, the pattern is built on the first call only.
    static const base::Regex sessionPattern("(?<=PHPSESSID=)\\w+");
    // A missing header is searched as empty text, which can't match and so ends in the same early
    // return.
    const auto session = sessionPattern.findFirst(reply.joinedHeader("Set-Cookie").value_or(""));
    if (!session || session->text().empty()) {
        return std::nullopt;
    }
    const auto seconds = static_cast<long>(std::floor(base::Date::now().timeIntervalSince1970()));
    // A name to resolve carries no port, though the host that was asked may.
    const std::string name = host.substr(0, host.rfind(':'));
    // The parts are the seconds, a dot, then the fixed digits, external address and session joined
    // by hyphens, and last the host without its port. The leading seconds make the name differ
    // from one second to the next, so an answer cached for an earlier probe doesn't match.
    const std::string probe = text::format("%ld.%s-%s-%s.%s", seconds, "111111", externalAddress.c_str(),
                                           session->text().c_str(), name.c_str());
    const auto addresses = getDNSByHostname(probe);
    // The loopback address among the answers is the sign to go on; a failed lookup or other
    // addresses alone stop here, before the second request.
    if (!addresses || std::find(addresses->begin(), addresses->end(), "127.0.0.1") == addresses->end()) {
        return std::nullopt;
    }
    const net::HttpResponse verdict = net::CurlHandle::get("http://" + host + "/client_check_dns_json.php");
    // A body that doesn't parse as JSON gives nothing, like the earlier failures, so callers can't
    // tell which step ended the query.
    const auto parsed = base::Json::read(std::span<const uint8_t>(verdict.body));
    if (!parsed) {
        return std::nullopt;
    }
    return *parsed;
}
