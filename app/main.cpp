// The client program: the application's windows in a desktop window where a display exists, headless
// otherwise. See HostOptions.h for the command line; besides it, --client starts the client itself instead of
// the demo screen. Unless KELVOR_API_HOST names a server, the client talks to the stand-in servers, started
// in this process on free ports of 127.0.0.1, so that a fresh checkout shows a working client.

#include "app/DemoApplicationDelegate.h"
#include "app/DemoCamera.h"
#include "app/HostLoop.h"
#include "app/HostOptions.h"
#include "app/OpenUrlHost.h"
#include "app/PushChannel.h"
#include "app/WindowHost.h"
#if defined(KELVOR_HAS_CLIENT_LAUNCH)
#include "KNClasses/Launch/KSAppLaunch.h"
#include "core/KCConfig.h"
#include "server/StandInServer.h"
#include "server/TlsHosts.h"
#include "server/World.h"
#endif
#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/Status.h"
#include "platform/base/ThreadName.h"
#include "platform/device/AddressBook.h"
#include "platform/device/Camera.h"
#include "platform/device/Device.h"
#include "platform/device/LocationManager.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/UrlOpener.h"
#include "platform/gfx/Screen.h"
#include "platform/net/TrustSettings.h"
#include "platform/ui/Application.h"

#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The domain of what stops the host from starting.
constexpr std::string_view kHostDomain = "host";
#if defined(KELVOR_HAS_CLIENT_LAUNCH)
constexpr const char kTlsHostsDidNotStart[] =
    "kelvor: the stand-in's TLS hosts did not start; the web sign-in pages are unreachable\n";
#endif

// SIGINT and SIGTERM end the run like closing the window. They are blocked before any thread starts (threads
// inherit the mask of the one that makes them), so none of them dies of the signal's default action, and one
// thread takes them and asks the host to quit.
sigset_t blockQuitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    return set;
}

void takeSignals(const sigset_t& set, std::function<void()> quit) {
    std::thread([set, quit = std::move(quit)] {
        base::nameCurrentThread("signals");
        int signal = 0;
        while (sigwait(&set, &signal) == 0) {
            quit();
        }
    }).detach();
}

#if defined(KELVOR_HAS_CLIENT_LAUNCH)
// Whether the client talks to the stand-in servers: no API host or URL is given.
bool wantsStandIn() {
    for (const char* given : {"KELVOR_API_HOST", "KELVOR_API_URL"}) {
        if (const char* value = std::getenv(given); value != nullptr && *value != '\0') {
            return false;
        }
    }
    return true;
}

// The file the client trusts the stand-in's TLS hosts through.
std::filesystem::path standInCaFile() {
    return base::FileLocations::sharedInstance().root() / "stand-in" / "stand-in-ca.pem";
}

// Where the ports of the last run are kept.
std::filesystem::path standInPortsFile() {
    return standInCaFile().parent_path() / "ports.json";
}

// The stand-in listens on the ports it had last time where it can: what the client stored (chat pictures and
// voices, cached feeds, heads) names the addresses it was served from, which new ports would leave dead.
struct StandInPort {
    std::string_view name;
    int server::StandInOptions::*option;
    int (*listening)(const server::StandInServer&);
};

template <server::Endpoint endpoint> int portOf(const server::StandInServer& standIn) {
    return standIn.port(endpoint);
}

constexpr StandInPort kStandInPorts[] = {
    {"api", &server::StandInOptions::apiPort, portOf<server::Endpoint::Api>},
    {"failover", &server::StandInOptions::failoverPort, portOf<server::Endpoint::Failover>},
    {"image", &server::StandInOptions::imagePort, portOf<server::Endpoint::Image>},
    {"chat", &server::StandInOptions::chatPort, portOf<server::Endpoint::Chat>},
    {"web", &server::StandInOptions::webPort, portOf<server::Endpoint::Web>},
    {"shake", &server::StandInOptions::shakePort, portOf<server::Endpoint::Shake>},
    {"push", &server::StandInOptions::pushPort, portOf<server::Endpoint::Push>},
    {"emoticon", &server::StandInOptions::emoticonPort,
     [](const server::StandInServer& standIn) { return standIn.emoticonPort(); }},
};

// The last run's ports, when the file names every one.
bool readStandInPorts(const std::filesystem::path& file, server::StandInOptions& options) {
    const auto bytes = base::AtomicFile::read(file);
    if (!bytes) {
        return false;
    }
    const base::Value ports = base::Json::read(std::span<const uint8_t>(*bytes)).value_or(base::Value());
    for (const auto& port : kStandInPorts) {
        const int64_t last = ports.find(port.name).asInt64().value_or(0);
        if (last < 1024 || last > 65535) {
            return false;
        }
        options.*port.option = static_cast<int>(last);
    }
    return true;
}

// Where a first run's ports are drawn from: below the range the system hands out to outgoing connections,
// so that no connection of another program holds one when the next run asks for it again. Nothing when the
// system's range leaves too little room below it.
std::optional<std::pair<int, int>> standInPortRange() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    int high = 0;
    if (!(range >> low >> high) || low <= 11000) {
        return std::nullopt;
    }
    return std::pair{10000, low - 1};
}

// Keeps the ports for the next run, unless the file names them already.
void keepStandInPorts(const std::filesystem::path& file, const server::StandInServer& standIn) {
    if (server::StandInOptions kept;
        readStandInPorts(file, kept) &&
        std::all_of(std::begin(kStandInPorts), std::end(kStandInPorts),
                    [&](const StandInPort& port) { return kept.*port.option == port.listening(standIn); })) {
        return;
    }
    base::Dictionary ports;
    for (const auto& port : kStandInPorts) {
        ports.set(port.name, base::Value(int64_t{port.listening(standIn)}));
    }
    if (const auto written = base::AtomicFile::write(file, base::Json::write(base::Value(std::move(ports))));
        !written) {
        base::log(base::LogLevel::Warning, "stand-in: " + written.error().message());
    }
}

// A port of 127.0.0.1 held for a listener that binds it later: bound but not listening, so nobody else binds it
// meanwhile and a connection is refused, not lost. The listener binds beside it (both reuse the address).
class HeldPort {
public:
    HeldPort() = default;
    HeldPort(HeldPort&& other) noexcept : fd_(std::exchange(other.fd_, -1)), port_(std::exchange(other.port_, 0)) {}
    HeldPort& operator=(HeldPort&& other) noexcept {
        std::swap(fd_, other.fd_);
        std::swap(port_, other.port_);
        return *this;
    }
    ~HeldPort() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    // A free port; port() 0 when none can be had.
    static HeldPort free() {
        HeldPort held;
        held.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (held.fd_ < 0 || ::setsockopt(held.fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
            ::bind(held.fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(held.fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return {};
        }
        held.port_ = ntohs(address.sin_port);
        return held;
    }

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Starts the stand-in servers in two steps. Their plain ports listen at once, so that the client is pointed at
// them before it starts; their world and the TLS hosts' keys, a good part of the time before the first frame, are
// made by serveStandIn() once that frame is shown, and whatever the client asks meanwhile waits for them (a TLS
// exchange for `caFile`). The TLS hosts' set-up is a few milliseconds more: only their web port is had now, held
// in `tlsWeb` for listenStandInTls(). What members do is kept in the data folder, so a person who quits and starts
// again is still signed in.
base::Result<std::unique_ptr<server::StandInServer>> listenStandIn(bool startClean,
                                                                   std::shared_future<std::filesystem::path> caFile,
                                                                   HeldPort& tlsWeb) {
    const std::filesystem::path stateDir = standInCaFile().parent_path();
    server::StandInOptions standInOptions;
    standInOptions.stateDir = stateDir;
    standInOptions.startClean = startClean;
    standInOptions.insideClient = true;
    standInOptions.crowdedFriends = true;
    standInOptions.dailyAdverts = true;
    // The last run's ports first; where one is taken meanwhile, a few draws from the range, then any free ports.
    const std::filesystem::path portsFile = standInPortsFile();
    std::unique_ptr<server::StandInServer> standIn;
    const auto listenOn = [&standIn](server::StandInOptions ports) {
        standIn = std::make_unique<server::StandInServer>(std::move(ports));
        if (!standIn->listen()) {
            standIn.reset();
        }
        return standIn != nullptr;
    };
    if (server::StandInOptions last = standInOptions; !startClean && readStandInPorts(portsFile, last)) {
        listenOn(std::move(last));
    }
    if (const auto range = standInPortRange(); !standIn && range) {
        std::mt19937 random{std::random_device{}()};
        std::uniform_int_distribution<int> draw(range->first, range->second);
        for (int i = 0; i < 4 && !standIn; ++i) {
            server::StandInOptions drawn = standInOptions;
            for (const auto& port : kStandInPorts) {
                drawn.*port.option = draw(random);
            }
            listenOn(std::move(drawn));
        }
    }
    if (!standIn) {
        listenOn(standInOptions);
    }
    if (!standIn) {
        return base::fail(kHostDomain, 0, "cannot start the stand-in servers on 127.0.0.1");
    }
    // On the main thread: the environment is not changed while another thread may read it.
    for (const auto& [name, value] : standIn->clientEnvironment()) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::error_code madeFolder;
    std::filesystem::create_directories(stateDir, madeFolder);
    // The sign-in and authorise pages are reached over TLS, trusted through the authority made for this run.
    tlsWeb = HeldPort::free();
    if (tlsWeb.port() > 0) {
        net::TrustSettings::setExtraCaFile(std::move(caFile));
        const std::string web = "127.0.0.1:" + std::to_string(tlsWeb.port());
        setenv("KELVOR_LOGIN_HOST", web.c_str(), 1);
        setenv("KELVOR_OAUTH_HOST", web.c_str(), 1);
    } else {
        std::cerr << kTlsHostsDidNotStart;
    }
    return standIn;
}

// The TLS hosts listen on the port held for them, once the first frame is shown. On the main thread, before the
// transfers the launch held start (what runs after the first frame runs in order), and before serveStandIn()
// answers a TLS exchange; until then the pages' addresses are refused, and nothing in the client asks them.
void listenStandInTls(server::StandInServer& standIn, HeldPort& tlsWeb) {
    if (tlsWeb.port() > 0 && !standIn.tls().bind(tlsWeb.port())) {
        std::cerr << kTlsHostsDidNotStart;
    }
    tlsWeb = HeldPort();
}

// The phone's address book unless KELVOR_ADDRESS_BOOK names one: the world's, copied once into the state.
std::filesystem::path standInAddressBook() {
    return standInCaFile().parent_path() / "address-book.json";
}

// What of the phone the stand-in stands for: its address book.
void connectStandIn(server::StandInServer& standIn) {
    const std::filesystem::path stateDir = standInCaFile().parent_path();
    if (!device::AddressBook::file()) {
        device::AddressBook::setFile(standInAddressBook());
    }
    // One write: the client's threads are logging already, and a line torn by theirs would not read.
    const std::string line = "kelvor: talking to the stand-in servers at " + standIn.apiUrl() + " (chat on port " +
                             std::to_string(standIn.port(server::Endpoint::Chat)) + ", state in " +
                             stateDir.string() + ")\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Makes the TLS authority and writes its file (what a TLS exchange waits for), keeps the ports and copies the
// address book, then builds the stand-in's world and answers what waited, on a thread of its own.
std::future<void> serveStandIn(server::StandInServer& standIn, std::promise<std::filesystem::path>& caFile) {
    return std::async(std::launch::async, [&standIn, &caFile] {
        base::nameCurrentThread("stand-in start");
        const std::filesystem::path file = standInCaFile();
        caFile.set_value(
            standIn.tls().listening() && standIn.tls().authority().writeCaFile(file) ? file : std::filesystem::path());
        // Written here, not as the ports open: a fresh start's first frame waited for the disk.
        keepStandInPorts(standInPortsFile(), standIn);
        // Its write waits for the disk; nothing reads the phone's contacts before a person opens them.
        const std::filesystem::path book = standInAddressBook();
        std::error_code missing;
        if (device::AddressBook::file() == book && !std::filesystem::exists(book, missing)) {
            (void)base::AtomicFile::write(book, server::World::builtInFiles().at("address_book.json"));
        }
        if (!standIn.serve()) {
            base::log(base::LogLevel::Error, "kelvor: the stand-in servers stopped as they began to answer");
        }
    });
}
#endif

} // namespace

#if defined(KELVOR_HAS_CLIENT_LAUNCH)
namespace {
// Unless the device profile names pictures, the phone's camera looks at a room with no code in it. Drawn on a
// thread of its own, after the first frame; the phone has its camera once they are written. The program waits
// for it before it ends.
std::future<void> drawDemoCameraFrames() {
    if (device::Device::profile().cameraFrames) {
        return {};
    }
    const std::filesystem::path folder = base::FileLocations::sharedInstance().temporary() / "camera";
    return std::async(std::launch::async, [folder] {
        base::nameCurrentThread("camera frames");
        if (DemoCamera::drawFrames(folder)) {
            device::CaptureDevice::setFramesFolder(folder);
        } else {
            base::log(base::LogLevel::Error, "kelvor: cannot draw the camera's pictures into " + folder.string());
        }
    });
}
} // namespace
#endif

int main(int argc, char** argv) {
    // glibc gives threads up to eight heaps a core, each holding on to what was freed in it: with a worker pool,
    // the network's workers and the stand-in's, some 12 MiB of a browsing client's heap sat free in them. Two
    // heaps cost no measurable time. MALLOC_ARENA_MAX in the environment still decides.
    if (const char* arenas = std::getenv("MALLOC_ARENA_MAX"); arenas == nullptr || *arenas == '\0') {
        mallopt(M_ARENA_MAX, 2);
    }
    // Blocks of a mebibyte and more (pictures, pages) are mapped and given back when freed, and a free top of
    // the heap that size goes back too: left to grow by themselves, glibc's thresholds kept some 6 MiB of a
    // browsing client's freed memory resident, for no time saved (frames reuse their pixel stores).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
    const sigset_t quitSignals = blockQuitSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto clientFlag = std::find(arguments.begin(), arguments.end(), "--client");
    const bool startClient = clientFlag != arguments.end();
    if (startClient) {
        arguments.erase(clientFlag);
    }
    const auto parsed = HostOptions::parse(arguments);
    if (!parsed) {
        std::cerr << "kelvor: " << parsed.error() << "\n" << HostOptions::usage();
        return 2;
    }
    const HostOptions& options = *parsed;
    if (options.help) {
        std::cout << HostOptions::usage();
        return 0;
    }
    if (options.dataDir) {
        const base::FileLocations locations(*options.dataDir);
        if (const auto made = locations.createAll(); !made) {
            std::cerr << "kelvor: cannot use the data folder " << options.dataDir->string() << ": " << made.error()
                      << "\n";
            return 1;
        }
        base::FileLocations::setShared(locations);
    }
    if (!options.headless && HostLoop::hasDisplay()) {
        WindowHost::prepareEnvironment();
    }
    // The logical screen is the device profile's.
    if (const auto screen = device::Device::mainScreen()) {
        gfx::Screen::setMain({screen->width, screen->height}, screen->scale);
    }
#if defined(KELVOR_HAS_CLIENT_LAUNCH)
    // The stand-in's addresses go into the environment before the read-ahead starts threads: the font library
    // reads the environment on one of them, and setenv beside a getenv can crash it.
    // Kept until the stand-in goes: a TLS exchange may wait for it.
    std::promise<std::filesystem::path> standInCa;
    HeldPort standInTlsWeb;
    std::unique_ptr<server::StandInServer> standIn;
    if (startClient && wantsStandIn()) {
        auto listening = listenStandIn(options.cleanStandIn, standInCa.get_future().share(), standInTlsWeb);
        if (!listening) {
            std::cerr << "kelvor: " << listening.error() << "\n";
            return 1;
        }
        standIn = std::move(*listening);
    } else if (const char* ca = std::getenv("KELVOR_CA_FILE"); startClient && ca != nullptr && *ca != '\0') {
        // The stand-in run as a program of its own: its TLS hosts are trusted through the authority it wrote.
        if (!net::TrustSettings::setExtraCaFile(std::filesystem::path(ca))) {
            std::cerr << "kelvor: KELVOR_CA_FILE " << ca << " cannot be read; its TLS hosts are not trusted\n";
        }
    }
    // Waited for before the stand-in goes.
    std::future<void> servingStandIn;
    if (startClient) {
        KSAppLaunch::readAhead();
    }
#endif

    ui::LaunchOptions launchOptions;
    if (options.push) {
        // The push the member opened to start the client.
        const auto bytes = base::AtomicFile::read(*options.push);
        const auto payload = bytes ? base::Json::read(std::span<const uint8_t>(*bytes))
                                   : base::fail(base::kFileDomain, 0, "cannot read the file");
        if (!payload || !payload->isDictionary()) {
            std::cerr << "kelvor: --push " << options.push->string() << ": "
                      << (payload ? std::string("not a JSON object") : payload.error().message()) << "\n";
            return 1;
        }
        launchOptions.remoteNotification = *payload;
    }

    std::shared_ptr<ui::ApplicationDelegate> delegate;
    // As early as the environment allows (the stand-in's addresses are in it, and the window's thread reads it):
    // mapping the window takes as long as the launch.
    HostLoop host(options);
    takeSignals(quitSignals, host.quitFromAnyThread());
    host.openWindow();
    std::future<void> cameraFrames;
    std::unique_ptr<PushChannel> pushChannel;
    if (startClient) {
#if defined(KELVOR_HAS_CLIENT_LAUNCH)
        if (standIn) {
            connectStandIn(*standIn);
            host.afterFirstFrame([&servingStandIn, &standIn, &standInCa, &standInTlsWeb] {
                listenStandInTls(*standIn, standInTlsWeb);
                servingStandIn = serveStandIn(*standIn, standInCa);
            });
        } else if (!device::AddressBook::file()) {
            // Against another server the phone's own contacts are kept with the data, empty at first.
            device::AddressBook::setFile(base::FileLocations::sharedInstance().root() / "address-book.vcf");
        }
        // The phone's pushes come over the channel the push host offers (the stand-in's, beside the client or not),
        // opened once the first frame shows, as its HTTP library costs time: whatever waited for this phone arrives.
        if (const char* pushHost = std::getenv("KELVOR_PUSH_HOST"); pushHost != nullptr && *pushHost != '\0') {
            host.afterFirstFrame(
                [&pushChannel, address = std::string(pushHost)] { pushChannel = PushChannel::open(address); });
        }
        // Pushes that come while the client is not in front are the desktop's notifications where it has them.
        host.afterFirstFrame([&host] { host.presentPushes("凯沃网"); });
        // The phone this client runs as stands on the campus the stand-in's world is built around.
        device::LocationManager::setDevicePosition(device::Location{39.9928, 116.3055, 50, -1, -1, 30, 10, {}});
        // The photos a member picks are the member's own pictures.
        device::PhotoLibrary::setRoot(device::PhotoLibrary::membersPicturesFolder());
        auto prepared = KSAppLaunch::prepare({.transfersAfterFirstFrame = true});
        if (!prepared) {
            std::cerr << "kelvor: " << prepared.error() << "\n";
            return 1;
        }
        delegate = std::move(*prepared);
        // Drawing them took a core for a good while just as the first frame was being made.
        host.afterFirstFrame([&cameraFrames] { cameraFrames = drawDemoCameraFrames(); });
        host.afterFirstFrame([] { KSAppLaunch::afterFirstFrame(); });
#else
        std::cerr << "kelvor: this build has no client to start\n";
        return 1;
#endif
    } else {
        delegate = std::make_shared<DemoApplicationDelegate>();
    }

    ui::Application::sharedInstance().launch(delegate, launchOptions);
    if (options.openUrl) {
        OpenUrlHost::playCallingApplication(*options.openUrl);
    }
    const int status = host.run();
    if (cameraFrames.valid()) {
        cameraFrames.wait();
    }
    if (options.openUrl) {
        for (const std::string& opened : device::UrlOpener::opened()) {
            std::cerr << "kelvor: opened " << opened << "\n";
        }
    }
    return status;
}
