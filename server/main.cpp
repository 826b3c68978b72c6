// kelvor-server: the stand-in servers as a program, for running clients against them by hand or from a
// script. Prints every listener's address, then the variables that point a client at them (one
// "KELVOR_...=..." line each), then serves until SIGINT or SIGTERM (or until its parent dies).
//
//   kelvor-server [--host 127.0.0.1] [--api-port N] [--failover-port N] [--image-port N] [--chat-port N]
//                 [--web-port N] [--emoticon-port N] [--push-port N] [--world <folder>] [--state-dir <folder>]
//                 [--start-clean]
//                 [--offer-update newer|forced|review]
//
// A port left out (or 0) is a free one.
// --state-dir keeps sessions, members' changes, posts and messages in the folder between runs; --start-clean
// drops what it holds first. The update check offers nothing unless --offer-update asks.

#include "server/StandInServer.h"
#include "server/TlsHosts.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pthread.h>
#include <string>
#include <sys/prctl.h>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr const char kUsage[] =
    "usage: kelvor-server [--host <address>] [--api-port <n>] [--failover-port <n>] [--image-port <n>]\n"
    "                     [--chat-port <n>] [--web-port <n>] [--emoticon-port <n>] [--push-port <n>]\n"
    "                     [--world <folder>] [--state-dir <folder>] [--start-clean]\n"
    "                     [--offer-update newer|forced|review]\n"
    "A port left out (or 0) is a free one. --state-dir keeps what members did between runs (pushes that wait\n"
    "for a phone among them); --start-clean drops it first. The update check answers every client that its version is "
    "the latest, unless\n"
    "--offer-update asks for a newer release (offered once, required of very old clients), a required one,\n"
    "or the review invitation.\n";

int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    server::StandInOptions options;
    options.crowdedFriends = true;
    options.dailyAdverts = true;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--start-clean") {
            options.startClean = true;
            continue;
        }
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc)
            return usage();
        std::string value = argv[++i];
        if (option == "--host") {
            options.host = value;
        } else if (option == "--api-port") {
            options.apiPort = std::atoi(value.c_str());
        } else if (option == "--failover-port") {
            options.failoverPort = std::atoi(value.c_str());
        } else if (option == "--image-port") {
            options.imagePort = std::atoi(value.c_str());
        } else if (option == "--chat-port") {
            options.chatPort = std::atoi(value.c_str());
        } else if (option == "--web-port") {
            options.webPort = std::atoi(value.c_str());
        } else if (option == "--emoticon-port") {
            options.emoticonPort = std::atoi(value.c_str());
        } else if (option == "--push-port") {
            options.pushPort = std::atoi(value.c_str());
        } else if (option == "--offer-update") {
            if (value == "newer") {
                options.updateOffer = server::UpdateOffer::Newer;
            } else if (value == "forced") {
                options.updateOffer = server::UpdateOffer::Forced;
            } else if (value == "review") {
                options.updateOffer = server::UpdateOffer::Review;
            } else {
                return usage();
            }
        } else if (option == "--state-dir") {
            options.stateDir = value;
        } else if (option == "--world") {
            auto world = server::World::load(value);
            if (!world) {
                std::fprintf(stderr, "kelvor-server: %s\n", world.error().message().c_str());
                return 1;
            }
            options.world = std::move(*world);
        } else {
            return usage();
        }
    }

    // The signals are taken by sigwait below, not by handlers, and a closed peer is an error return.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // A parent that dies (a test run that is killed) takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    // The TLS hosts' authority is written where the client can be pointed at it: the state folder, or a
    // folder of this run's own.
    std::filesystem::path caFolder = options.stateDir;
    std::filesystem::path ownFolder;
    if (caFolder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvor-server-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("kelvor-server: cannot make a folder for the TLS authority");
            return 1;
        }
        ownFolder = caFolder = pattern;
    }
    server::StandInServer server(std::move(options));
    if (!server.listen())
        return 1;
    std::vector<std::pair<std::string, std::string>> tlsEnvironment;
    std::error_code made;
    std::filesystem::create_directories(caFolder, made);
    const std::filesystem::path caFile = caFolder / "stand-in-ca.pem";
    if (server.tls().bind() && server.tls().authority().writeCaFile(caFile)) {
        const std::string web = "127.0.0.1:" + std::to_string(server.tls().port(server::TlsHosts::Host::Web));
        tlsEnvironment = {{"KELVOR_LOGIN_HOST", web}, {"KELVOR_OAUTH_HOST", web}, {"KELVOR_CA_FILE", caFile.string()}};
    } else {
        std::fputs("kelvor-server: the TLS hosts did not start; the web sign-in pages are unreachable\n", stderr);
    }
    if (!server.serve())
        return 1;
    std::printf("api_url=%s\nfailover_url=%s\nimage_url=%s\nchat_port=%d\nweb_url=%s\nemoticon_url=%s\npush_url=%s\n",
                server.apiUrl().c_str(), server.failoverUrl().c_str(), server.imageUrl().c_str(),
                server.port(server::Endpoint::Chat), server.baseUrl(server::Endpoint::Web).c_str(),
                server.emoticonUrl().c_str(), server.baseUrl(server::Endpoint::Push).c_str());
    for (const auto& [name, value] : server.clientEnvironment())
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    for (const auto& [name, value] : tlsEnvironment)
        std::printf("%s=%s\n", name.c_str(), value.c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    if (!ownFolder.empty())
        std::filesystem::remove_all(ownFolder, made);
    return 0;
}
