// The client program run as a person runs it: headless with a snapshot, and in a window on a virtual X
// display (Debian's xvfb), read back from the window itself.
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Snapshot.h"
#include "tests/app/DemoFixture.h"
#include "tests/app/ProgramRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using apptest::runProgram;

gfx::ImagePtr readPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return gfx::ImageDecoder::decode(bytes);
}

// 0xRRGGBB of an opaque pixel.
uint32_t rgb(const gfx::ImagePtr& image, int x, int y) {
    return image->bitmap()->pixel(x, y) & 0xFFFFFF;
}

// Pixels that differ in the rows above `rows` (all rows when none).
int differingPixels(const gfx::ImagePtr& a, const gfx::ImagePtr& b, std::optional<int> rows = std::nullopt) {
    int count = 0;
    for (int y = 0; y < std::min(a->pixelHeight(), rows.value_or(a->pixelHeight())); ++y) {
        for (int x = 0; x < a->pixelWidth(); ++x) {
            count += rgb(a, x, y) != rgb(b, x, y) ? 1 : 0;
        }
    }
    return count;
}

// The demo screen at scale `s`: the navigation bar, the blue button, the page's grey.
void expectDemoScreen(const gfx::ImagePtr& image, double s) {
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), int(320 * s));
    ASSERT_EQ(image->pixelHeight(), int(568 * s));
    const uint32_t bar = rgb(image, int(10 * s), int(40 * s));
    EXPECT_LT(bar & 0xFF, 0xD0u) << std::hex << bar; // a darker bar, not the page
    EXPECT_EQ(rgb(image, int(40 * s), int(338 * s)), 0x3282E6u);
    EXPECT_EQ(rgb(image, int(300 * s), int(500 * s)), 0xF6F6F6u);
}

// The spinner turns between two pictures of the same screen; nothing else may differ.
constexpr int kSpinnerPixels = 600;

TEST(ProgramTest, HeadlessWritesTheDemoScreenAndMakesTheDataFolder) {
    testsupport::TempDir dir;
    const auto png = dir / "screen.png";
    std::string errors;
    ASSERT_EQ(runProgram({KELVOR_PATH, "--headless", "--quit-after", "0.5", "--snapshot", png.string(), "--data-dir",
                          (dir / "data").string()},
                         errors),
              0)
        << errors;
    expectDemoScreen(readPng(png), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "data" / "Library" / "Preferences"));

    // Without a display it is headless by itself; twice the pixels with --scale 2.
    const auto sharp = dir / "sharp.png";
    ASSERT_EQ(runProgram({KELVOR_PATH, "--scale", "2", "--snapshot", sharp.string()}, errors), 0) << errors;
    expectDemoScreen(readPng(sharp), 2);
}

TEST(ProgramTest, TheClientStartsOnTheStandInServersUnlessAHostIsGiven) {
    testsupport::TempDir dir;
    std::string errors;
    unsetenv("KELVOR_API_HOST");
    ASSERT_EQ(runProgram(
                  {KELVOR_PATH, "--client", "--headless", "--quit-after", "0.5", "--data-dir", (dir / "data").string()},
                  errors),
              0)
        << errors;
    EXPECT_NE(errors.find("talking to the stand-in servers at http://127.0.0.1:"), std::string::npos) << errors;
    // What members do there is kept in the data folder.
    EXPECT_NE(errors.find("state in " + (dir / "data" / "stand-in").string() + ")"), std::string::npos) << errors;

    setenv("KELVOR_API_HOST", "127.0.0.1:9", 1);
    ASSERT_EQ(runProgram(
                  {KELVOR_PATH, "--client", "--headless", "--quit-after", "0.5", "--data-dir", (dir / "data").string()},
                  errors),
              0)
        << errors;
    unsetenv("KELVOR_API_HOST");
    EXPECT_EQ(errors.find("stand-in"), std::string::npos) << errors;
}

// The stand-in's API and chat ports as the client names them when it starts: "... at http://127.0.0.1:<api>/api
// (chat on port <chat>, ...".
std::pair<int, int> standInPorts(const std::string& errors) {
    const std::string api = "stand-in servers at http://127.0.0.1:", chat = "(chat on port ";
    const size_t a = errors.rfind(api), c = errors.rfind(chat);
    if (a == std::string::npos || c == std::string::npos) {
        return {0, 0};
    }
    return {std::atoi(errors.c_str() + a + api.size()), std::atoi(errors.c_str() + c + chat.size())};
}

// What the client stored names the addresses it was served from (chat pictures, cached feeds), so a restart
// listens where the last run did; a port another program took meanwhile gives way to free ones.
TEST(ProgramTest, TheStandInListensOnLastRunsPortsWhereItCan) {
    testsupport::TempDir dir;
    unsetenv("KELVOR_API_HOST");
    const std::vector<std::string> run = {KELVOR_PATH, "--client",   "--headless",           "--quit-after",
                                          "0.5",       "--data-dir", (dir / "data").string()};
    std::string errors;
    ASSERT_EQ(runProgram(run, errors), 0) << errors;
    const auto first = standInPorts(errors);
    ASSERT_GT(first.first, 0) << errors;
    ASSERT_GT(first.second, 0) << errors;
    // Below the ports the system hands out to outgoing connections, where none can be holding them next time.
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    if (int low = 0; range >> low && low > 11000) {
        EXPECT_LT(first.first, low);
        EXPECT_LT(first.second, low);
    }

    ASSERT_EQ(runProgram(run, errors), 0) << errors;
    EXPECT_EQ(standInPorts(errors), first) << errors;

    // Another program listens on the API port now.
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    // The last run's connections may still wait out their TIME_WAIT on this port.
    const int yes = 1;
    setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(first.first));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << strerror(errno);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(runProgram(run, errors), 0) << errors;
    const auto moved = standInPorts(errors);
    close(taken);
    EXPECT_GT(moved.first, 0) << errors;
    EXPECT_NE(moved.first, first.first) << errors;

    // The next run takes the ports the last one had.
    ASSERT_EQ(runProgram(run, errors), 0) << errors;
    EXPECT_EQ(standInPorts(errors), moved) << errors;
}

TEST(ProgramTest, WithoutADisplayThereIsNoWindowToReadBack) {
    testsupport::TempDir dir;
    std::string errors;
    EXPECT_EQ(runProgram({KELVOR_PATH, "--quit-after", "0.2", "--screenshot", (dir / "shot.png").string()}, errors), 1);
    EXPECT_NE(errors.find("no window"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
}

// The libraries the loader mapped while `argv` ran, from its own account (LD_DEBUG) on standard error.
std::string loadedLibraries(const std::vector<std::string>& argv) {
    apptest::Program program;
    EXPECT_TRUE(program.start(argv, {"LD_DEBUG=files"}));
    EXPECT_EQ(program.finish(), 0) << program.errors();
    return program.errors();
}

// SDL comes with the window, libcurl with the first HTTP transfer, libpsl with the first cookie, SQLite with the
// first database, minizip with the first archive, libexif with the first picture's properties, the voice codecs
// with the first voice and giflib with the first GIF, not with the program: the loader maps them only for a run that
// uses them.
TEST(ProgramTest, LibrariesOpenWithTheirFirstUseNotWithTheProgram) {
    testsupport::TempDir dir;
    const std::string sdl = "file=libSDL2-2.0.so.0 ";
    const std::string curl = "file=libcurl.so.4 ";
    const std::string later[] = {"file=libsqlite3.so.0 ", "file=libpsl.so.5 ",       "file=libminizip.so.1 ",
                                 "file=libexif.so.12 ",   "file=libZXing.so.2 ",      "file=libspeex.so.1 ",
                                 "file=liboggz.so.2 ",    "file=libSoundTouch.so.1 ", "file=libgif.so.7 "};
    // The desktop's sound server, which SDL links, brings these with the window.
    const std::string laterWithoutWindow[] = {"file=libmpg123.so.0 ", "file=libmp3lame.so.0 "};
    const std::string demo = loadedLibraries({KELVOR_PATH, "--headless", "--quit-after", "0.3"});
    EXPECT_NE(demo.find("file=libcairo.so.2 "), std::string::npos) << "no account of the loader: " << demo;
    EXPECT_EQ(demo.find(sdl), std::string::npos);
    EXPECT_EQ(demo.find(curl), std::string::npos);
    for (const std::string& library : later) {
        EXPECT_EQ(demo.find(library), std::string::npos) << library;
    }
    for (const std::string& library : laterWithoutWindow) {
        EXPECT_EQ(demo.find(library), std::string::npos) << library;
    }

    // The client talks to the stand-in over HTTP, still without a window.
    const std::string client = loadedLibraries(
        {KELVOR_PATH, "--client", "--headless", "--quit-after", "1", "--data-dir", (dir / "data").string()});
    EXPECT_EQ(client.find(sdl), std::string::npos);
    EXPECT_NE(client.find(curl), std::string::npos);

    const std::string xvfbRun = apptest::findOnPath("xvfb-run");
    if (xvfbRun.empty()) {
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so the window is not tested here";
    }
    const std::string windowed =
        loadedLibraries({xvfbRun, "-a", "-s", "-screen 0 800x800x24", KELVOR_PATH, "--quit-after", "0.3"});
    EXPECT_NE(windowed.find("host: window of "), std::string::npos) << windowed;
    EXPECT_NE(windowed.find(sdl), std::string::npos);

    // The launch's requests wait for the first frame, and libcurl and the cookies with them; a fresh device's first
    // screen has no database.
    const std::string windowedClient = loadedLibraries({xvfbRun, "-a", "-s", "-screen 0 800x800x24", KELVOR_PATH,
                                                        "--client", "--quit-after", "2", "--data-dir",
                                                        (dir / "windowed").string()});
    const size_t firstFrame = windowedClient.find("host: first frame shown");
    ASSERT_NE(firstFrame, std::string::npos) << windowedClient;
    EXPECT_GT(windowedClient.find(curl), firstFrame);
    for (const std::string& library : later) {
        EXPECT_GT(windowedClient.find(library), firstFrame) << library;
    }
}

// Sets environment variables (unset for nullopt) for the life of the object, for the programs a test starts.
class EnvironmentScope {
public:
    explicit EnvironmentScope(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
        for (auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
            set(name, value);
        }
    }
    ~EnvironmentScope() {
        for (const auto& [name, value] : saved_) {
            set(name, value);
        }
    }

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// On a display with no session bus to be found, the window opens without a bus launcher: the bus library that
// SDL brings up would fork the program to run one (searched on PATH) beside the launch.
TEST(ProgramTest, AWindowWithoutASessionBusStartsNoBusLauncher) {
    const std::string xvfbRun = apptest::findOnPath("xvfb-run");
    if (xvfbRun.empty()) {
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so the window is not tested here";
    }
    testsupport::TempDir dir;
    const auto launched = dir / "launched";
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::create_directories(dir / "run");
    const auto launcher = dir / "bin" / "dbus-launch";
    std::ofstream(launcher) << "#!/bin/sh\ntouch '" << launched.string() << "'\nexit 1\n";
    std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const EnvironmentScope environment({{"PATH", (dir / "bin").string() + ":" + (path ? path : "")},
                                        {"XDG_RUNTIME_DIR", (dir / "run").string()},
                                        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}});
    std::string errors;
    ASSERT_EQ(runProgram({xvfbRun, "-a", "-s", "-screen 0 800x800x24", KELVOR_PATH, "--quit-after", "0.3"}, errors),
              0)
        << errors;
    EXPECT_NE(errors.find("host: window of "), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(launched));
}

TEST(ProgramTest, RefusesBadOptions) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--scale", "9"}, {"--quit-after", "soon"}, {"--snapshot"}, {"--fullscreen"}}) {
        std::vector<std::string> argv{KELVOR_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string errors;
        EXPECT_EQ(runProgram(argv, errors), 2) << args.front();
        EXPECT_NE(errors.find("usage: kelvor"), std::string::npos) << errors;
    }
}

TEST(ProgramTest, XvfbRunShowsTheDemoScreenInTheWindow) {
    const std::string xvfbRun = apptest::findOnPath("xvfb-run");
    if (xvfbRun.empty()) {
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb), so the window is not tested here";
    }
    testsupport::TempDir dir;
    const auto shot = dir / "window.png";
    const auto snap = dir / "snapshot.png";
    std::string errors;
    ASSERT_EQ(runProgram({xvfbRun, "-a", "-s", "-screen 0 800x800x24", KELVOR_PATH, "--quit-after", "0.5",
                          "--screenshot", shot.string(), "--snapshot", snap.string()},
                         errors),
              0)
        << errors;
    const auto window = readPng(shot);
    expectDemoScreen(window, 1);
    // The window shows what the application draws.
    const auto drawn = readPng(snap);
    ASSERT_TRUE(drawn);
    EXPECT_LT(differingPixels(window, drawn), kSpinnerPixels);
}

// The frames and seconds of the host's closing line "host: N frames shown in T s".
std::pair<int, double> framesShown(const std::string& errors) {
    const size_t at = errors.rfind("host: ");
    if (at == std::string::npos || errors.find(" frames shown in ", at) == std::string::npos) {
        return {-1, 0};
    }
    const int frames = std::atoi(errors.c_str() + at + 6);
    const double seconds = std::atof(errors.c_str() + errors.find(" frames shown in ", at) + 17);
    return {frames, seconds};
}

// A program in a window of its own on a virtual display the window's size, so that it sits at the origin.
class WindowProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (apptest::findOnPath("Xvfb").empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb), so the window is not tested here";
        }
        display = std::make_unique<apptest::VirtualDisplay>(320, 568);
        ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
        if (!display->openInput()) {
            GTEST_SKIP() << "libX11 or libXtst cannot be loaded, so the display cannot be driven";
        }
    }
    void start(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), KELVOR_PATH);
        ASSERT_TRUE(program.start(arguments, {"DISPLAY=" + display->name()}));
        ASSERT_TRUE(program.waitFor("host: window of 320 x 568 pixels")) << program.errors();
    }
    gfx::ImagePtr grab() { return display->grab(320, 568); }
    // SIGTERM, as a desktop ends a program: it ends by itself, with status 0.
    void terminate() {
        ASSERT_TRUE(program.sendSignal(SIGTERM));
        ASSERT_EQ(program.finish(kEndLimit), 0) << program.errors();
    }

    // Real seconds granted to another process; only a guard, never a pace.
    static constexpr double kEndLimit = 30;
    static constexpr double kConditionLimit = 60;
    std::unique_ptr<apptest::VirtualDisplay> display;
    apptest::Program program;
    testsupport::TempDir dir;
};

TEST_F(WindowProgramTest, FramesFollowTheSpinnerAtMostSixtyASecond) {
    ASSERT_NO_FATAL_FAILURE(start({}));
    // The window shows a first frame, then a different one: the spinner turned.
    gfx::ImagePtr first;
    ASSERT_TRUE(apptest::waitUntil(
        [&] {
            const auto now = grab();
            if (!now || rgb(now, 40, 338) != 0x3282E6u) {
                return false; // no frame yet
            }
            if (!first) {
                first = now;
            }
            return differingPixels(first, now) > 0;
        },
        kConditionLimit))
        << "the window never changed";
    ASSERT_NO_FATAL_FAILURE(terminate());

    // Frames follow the spinner rather than as fast as the loop could spin.
    const auto [frames, seconds] = framesShown(program.errors());
    ASSERT_GE(frames, 2) << program.errors();
    EXPECT_LE(frames, 60 * seconds + 2) << frames << " frames in " << seconds << " s";
}

TEST_F(WindowProgramTest, ClosingTheWindowEndsTheProgram) {
    const auto shot = dir / "closed.png";
    ASSERT_NO_FATAL_FAILURE(start({"--quit-after", "3600", "--screenshot", shot.string()}));
    display->closeWindows();
    ASSERT_EQ(program.finish(kEndLimit), 0) << program.errors();
    expectDemoScreen(readPng(shot), 1);
}

// The mouse and keys of a real X display reach the application: the window comes to show what the same input
// gives in this process, and SIGTERM then ends the program with its screenshot.
class WindowInputTest : public apptest::DemoTest {
protected:
    // Runs the program in a window with `environment`, clicks the points, waits for `ready` in its log when
    // given, types the keys (X keysyms) and expects the window and its screenshot to show `expected`: but for the
    // spinner, and exactly in the rows above `steadyRows` when given (a character or two of text is fewer
    // pixels than the spinner's).
    void expectWindowShows(const gfx::ImagePtr& expected, const std::vector<gfx::Point>& clicks,
                           const std::vector<unsigned long>& keysyms, const std::vector<std::string>& environment = {},
                           const std::string& ready = {}, std::optional<int> steadyRows = std::nullopt) {
        const auto shows = [&](const gfx::ImagePtr& image) {
            return image && differingPixels(image, expected) < kSpinnerPixels &&
                   (!steadyRows || differingPixels(image, expected, steadyRows) == 0);
        };
        if (apptest::findOnPath("Xvfb").empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb), so the window is not tested here";
        }
        // A display the size of the window, so that the window sits at its origin.
        apptest::VirtualDisplay display(320, 568);
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
        if (!display.openInput()) {
            GTEST_SKIP() << "libX11 or libXtst cannot be loaded, so no input can be faked";
        }
        testsupport::TempDir dir;
        const auto shot = dir / "window.png";
        std::vector<std::string> env = environment;
        env.push_back("DISPLAY=" + display.name());
        apptest::Program program;
        ASSERT_TRUE(program.start({KELVOR_PATH, "--screenshot", shot.string(), "--quit-after", "3600"}, env));
        ASSERT_TRUE(program.waitFor("host: window of 320 x 568 pixels")) << program.errors();
        if (!ready.empty()) {
            ASSERT_TRUE(program.waitFor(ready)) << program.errors();
        }
        for (const gfx::Point& point : clicks) {
            display.click(int(point.x), int(point.y));
        }
        for (unsigned long keysym : keysyms) {
            ASSERT_TRUE(display.key(keysym)) << "no key for keysym " << std::hex << keysym;
        }
        gfx::ImagePtr window;
        const bool applied = apptest::waitUntil(
            [&] {
                window = display.grab(320, 568);
                return shows(window);
            },
            60);
        if (!applied && window) {
            // Left in the build folder for a person to compare.
            ui::Snapshot::writePng(window, "window_input_actual.png");
            ui::Snapshot::writePng(expected, "window_input_expected.png");
        }
        ASSERT_TRUE(applied) << "the window never showed the input";

        ASSERT_TRUE(program.sendSignal(SIGTERM));
        ASSERT_EQ(program.finish(30), 0) << program.errors();
        EXPECT_TRUE(shows(readPng(shot)));
    }
};

TEST_F(WindowInputTest, MouseAndKeysDriveTheWindow) {
    // The same input here first.
    const auto screen = demo->screen();
    const gfx::Point picture = centreOf(*screen->picture());
    const gfx::Point field = centreOf(*screen->field());
    tap(picture);
    tap(field);
    key(HostInput::Kind::Text, "a");
    key(HostInput::Kind::Text, "b");
    key(HostInput::Kind::Text, "c");
    key(HostInput::Kind::Backspace);
    key(HostInput::Kind::Return);
    advanceBy(1);
    ASSERT_EQ(screen->status()->text(), "写了：ab");

    expectWindowShows(
        ui::Snapshot::screen(1), {picture, field},
        {0x61ul /* a */, 0x62ul /* b */, 0x63ul /* c */, 0xFF08ul /* BackSpace */, 0xFF0Dul /* Return */});
}

// Compose and dead keys combine through the display's input method, opened once the first frame shows, and the
// keys around them type their characters once.
TEST_F(WindowInputTest, ComposeAndDeadKeysTypeTheCharacterTheyMake) {
    const auto screen = demo->screen();
    const gfx::Point field = centreOf(*screen->field());
    tap(field);
    for (const char* text : {"a", "é", "ñ", "b"}) {
        key(HostInput::Kind::Text, text);
    }
    key(HostInput::Kind::Return);
    advanceBy(1);
    ASSERT_EQ(screen->status()->text(), "写了：aéñb");

    // The locale's own compose table, without an input method server. The field and the line under it lie
    // above the picture, beside which the spinner turns.
    const int aboveThePicture = int(screen->picture()->convertPointTo({0, 0}, nullptr).y);
    expectWindowShows(ui::Snapshot::screen(1), {field},
                      {0x61ul /* a */, 0xFF20ul /* Multi_key */, 0x27ul /* apostrophe */, 0x65ul /* e */,
                       0xFE53ul /* dead_tilde */, 0x6Eul /* n */, 0x62ul /* b */, 0xFF0Dul /* Return */},
                      {"LC_ALL=C.UTF-8", "XMODIFIERS=@im=none"}, "window: keys go through the input method",
                      aboveThePicture);
}

// SIGTERM ends the headless client in order: exit status 0 and the snapshot it was asked for.
// A program's end is its own: a process it started that still holds its output (here a sleeper that prints its
// id) neither delays the end nor turns it into a kill.
TEST(ProgramTest, TheEndIsTheProgramsOwnWhileAProcessItStartedHoldsItsOutput) {
    apptest::Program program;
    ASSERT_TRUE(program.start({"sh", "-c", "sleep 600 & echo $! >&2; exit 4"}));
    EXPECT_EQ(program.finish(60), 4);
    const pid_t sleeper = std::atoi(program.errors().c_str());
    ASSERT_GT(sleeper, 0) << program.errors();
    EXPECT_EQ(kill(sleeper, 0), 0) << "the sleeper ended first, so this shows nothing";
    kill(sleeper, SIGKILL);
}

TEST(ProgramTest, SigtermEndsTheHeadlessClientWithItsSnapshot) {
    testsupport::TempDir dir;
    const auto png = dir / "client.png";
    unsetenv("KELVOR_API_HOST");
    apptest::Program program;
    ASSERT_TRUE(program.start({KELVOR_PATH, "--client", "--headless", "--quit-after", "3600", "--snapshot",
                               png.string(), "--data-dir", (dir / "data").string()}));
    ASSERT_TRUE(program.waitFor("talking to the stand-in servers")) << program.errors();
    ASSERT_TRUE(program.sendSignal(SIGTERM));
    ASSERT_EQ(program.finish(30), 0) << program.errors();

    // The login guide of a fresh device, not a black window.
    const auto image = readPng(png);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->pixelWidth(), 320);
    ASSERT_EQ(image->pixelHeight(), 568);
    std::set<uint32_t> colours;
    for (int y = 0; y < 568; y += 8) {
        for (int x = 0; x < 320; x += 8) {
            colours.insert(rgb(image, x, y));
        }
    }
    EXPECT_GT(colours.size(), 8u);
}

} // namespace
