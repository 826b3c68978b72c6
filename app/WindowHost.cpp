#include "app/WindowHost.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/SecretService.h"
#include "platform/base/ThreadName.h"
#include "platform/media/SdlLibrary.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace {

// Milliseconds to wait for the display to map a new window.
constexpr Uint32 kMapTimeoutMs = 3000;

// Only once run() found the library.
const media::SdlLibrary& sdl() {
    return *media::SdlLibrary::get();
}

void logSdlError(const char* what) {
    base::log(base::LogLevel::Warning, std::string("window: ") + what + ": " + sdl().GetError());
}

} // namespace

void WindowHost::prepareEnvironment() {
    const auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : nullptr;
    };
    if (given("DBUS_SESSION_BUS_ADDRESS")) {
        return;
    }
    // A desktop session's bus for its user, where the library looks next.
    if (const char* runtime = given("XDG_RUNTIME_DIR")) {
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(runtime) / "bus", error)) {
            return;
        }
    }
    // Nobody listens there: connecting fails at once, and SDL goes on without the bus (input methods through X).
    setenv("DBUS_SESSION_BUS_ADDRESS", std::string(base::SecretService::kNoBusAddress).c_str(), 1);
}

std::unique_ptr<WindowHost> WindowHost::open(gfx::Size points, double scale, InputHandler input) {
    const int width = int(std::lround(points.width * scale));
    const int height = int(std::lround(points.height * scale));
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto host = std::make_unique<WindowHost>(Private(), width, height, scale, std::move(input));
    std::promise<bool> opened;
    auto ready = opened.get_future();
    host->thread_ = std::thread([raw = host.get(), p = std::move(opened)]() mutable { raw->run(std::move(p)); });
    if (!ready.get()) {
        host->thread_.join();
        return nullptr;
    }
    return host;
}

WindowHost::WindowHost(const Private&, int width, int height, double scale, InputHandler input)
    : width_(width), height_(height), scale_(scale), input_(std::move(input)) {}

WindowHost::~WindowHost() {
    if (thread_.joinable()) {
        SDL_Event close{};
        close.type = closeEvent_;
        sdl().PushEvent(&close);
        thread_.join();
    }
}

void WindowHost::run(std::promise<bool> opened) {
    windowThread_.check();
    base::nameCurrentThread("window");
    // SDL is opened here, beside the launch, and only by a run that shows a window.
    if (!media::SdlLibrary::get()) {
        opened.set_value(false); // the library says why
        return;
    }
    // The program takes SIGINT and SIGTERM itself; SDL's handlers would only queue a quit that waits for the
    // next window event.
    sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The frame is a finished bitmap copied to the window: the X server's shared memory does that. SDL would
    // otherwise bring up OpenGL for the copy, which on a machine without a GPU is a software renderer of some
    // 17 threads and 100 MiB of mapped code. SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
    sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    {
        // The input method waits for the first frame: opening it costs the window's thread some 20 ms.
        DesktopInputMethod::Deferral deferral;
        if (sdl().Init(SDL_INIT_VIDEO) != 0) {
            logSdlError("no video");
            opened.set_value(false);
            return;
        }
        inputMethodRequest_ = deferral.request();
    }
    window_ =
        sdl().CreateWindow("凯沃网", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_, SDL_WINDOW_SHOWN);
    const Uint32 first = sdl().RegisterEvents(7);
    if (!window_ || first == Uint32(-1)) {
        logSdlError("no window");
        if (window_) {
            sdl().DestroyWindow(window_);
        }
        sdl().Quit();
        opened.set_value(false);
        return;
    }
    frameEvent_ = first;
    readEvent_ = first + 1;
    closeEvent_ = first + 2;
    clipboardReadEvent_ = first + 3;
    clipboardWriteEvent_ = first + 4;
    restoreEvent_ = first + 5;
    inputMethodEvent_ = first + 6;
    sdl().StartTextInput();
    // The window takes input once the display has mapped it; until then clicks land on what lies below.
    const Uint32 giveUp = sdl().GetTicks() + kMapTimeoutMs;
    SDL_Event event;
    while (sdl().GetTicks() < giveUp && sdl().WaitEventTimeout(&event, int(giveUp - sdl().GetTicks())) == 1) {
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            break;
        }
    }
    opened.set_value(true);

    InputMapper mapper(scale_);
    while (sdl().WaitEvent(&event)) {
        if (event.type == closeEvent_) {
            break;
        }
        if (event.type == frameEvent_) {
            showLatest();
            continue;
        }
        if (event.type == readEvent_) {
            std::lock_guard lock(mutex_);
            if (read_) {
                read_->set_value(capture());
                read_ = nullptr;
            }
            continue;
        }
        if (event.type == clipboardReadEvent_) {
            std::optional<std::string> text;
            if (sdl().HasClipboardText()) {
                char* raw = sdl().GetClipboardText();
                if (raw) {
                    text = std::string(raw);
                    sdl().free(raw);
                }
            }
            std::lock_guard lock(mutex_);
            if (clipboardRead_) {
                clipboardRead_->set_value(std::move(text));
                clipboardRead_ = nullptr;
            }
            continue;
        }
        if (event.type == inputMethodEvent_) {
            if (inputMethodRequest_ && !inputMethod_) {
                inputMethod_ = DesktopInputMethod::open(*inputMethodRequest_, window_);
                inputMethodRequest_.reset();
            }
            continue;
        }
        if (event.type == restoreEvent_) {
            sdl().RestoreWindow(window_);
            sdl().RaiseWindow(window_);
            continue;
        }
        if (event.type == clipboardWriteEvent_) {
            std::optional<std::string> text;
            {
                std::lock_guard lock(mutex_);
                text = std::exchange(clipboardWrite_, std::nullopt);
            }
            if (text && sdl().SetClipboardText(text->c_str()) != 0) {
                logSdlError("clipboard");
            }
            continue;
        }
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            showLatest();
        }
        if (auto input = mapper.translate(event)) {
            input_(*input);
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (read_) {
            read_->set_value(nullptr);
            read_ = nullptr;
        }
        if (clipboardRead_) {
            clipboardRead_->set_value(std::nullopt);
            clipboardRead_ = nullptr;
        }
    }
    inputMethod_.reset();
    sdl().DestroyWindow(window_);
    window_ = nullptr;
    // No SDL_Quit: it unloads the display libraries SDL opened, and the caches those keep to the end of the
    // process could then no longer be told apart from leaks of our own.
}

void WindowHost::present(std::shared_ptr<const gfx::Bitmap> frame) {
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(frame);
    }
    SDL_Event event{};
    event.type = frameEvent_;
    sdl().PushEvent(&event);
}

// Copies the latest frame into the window's surface (SDL converts to the display's format).
void WindowHost::showLatest() {
    windowThread_.check();
    std::shared_ptr<const gfx::Bitmap> frame;
    {
        std::lock_guard lock(mutex_);
        if (pending_) {
            shown_ = std::move(pending_);
        }
        frame = shown_;
    }
    SDL_Surface* target = sdl().GetWindowSurface(window_);
    if (!frame || !target) {
        return;
    }
    // SDL only reads the pixels here; the frame stays immutable.
    SDL_Surface* source =
        sdl().CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(frame->pixels()), frame->width(), frame->height(),
                                             32, int(frame->bytesPerRow()), SDL_PIXELFORMAT_ARGB8888);
    if (!source) {
        logSdlError("frame");
        return;
    }
    sdl().SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    if (frame->width() == target->w && frame->height() == target->h) {
        sdl().BlitSurface(source, nullptr, target, nullptr);
    } else {
        sdl().BlitScaled(source, nullptr, target, nullptr);
    }
    sdl().FreeSurface(source);
    sdl().UpdateWindowSurface(window_);
}

void WindowHost::checkNotWindowThread(base::SourceLocation where) const {
    if (std::this_thread::get_id() == thread_.get_id()) {
        base::fatalMisuse("a read on the window's own thread would wait for itself", where);
    }
}

gfx::ImagePtr WindowHost::readPixels() {
    checkNotWindowThread();
    std::promise<gfx::ImagePtr> result;
    auto future = result.get_future();
    {
        std::lock_guard lock(mutex_);
        if (read_ || !thread_.joinable()) {
            return nullptr;
        }
        read_ = &result;
    }
    SDL_Event event{};
    event.type = readEvent_;
    if (sdl().PushEvent(&event) != 1) {
        std::lock_guard lock(mutex_);
        read_ = nullptr;
        return nullptr;
    }
    return future.get();
}

std::optional<std::string> WindowHost::clipboardText() {
    checkNotWindowThread();
    std::promise<std::optional<std::string>> result;
    auto future = result.get_future();
    {
        std::lock_guard lock(mutex_);
        if (clipboardRead_ || !thread_.joinable()) {
            return std::nullopt;
        }
        clipboardRead_ = &result;
    }
    SDL_Event event{};
    event.type = clipboardReadEvent_;
    if (sdl().PushEvent(&event) != 1) {
        std::lock_guard lock(mutex_);
        clipboardRead_ = nullptr;
        return std::nullopt;
    }
    return future.get();
}

void WindowHost::setClipboardText(std::string text) {
    {
        std::lock_guard lock(mutex_);
        clipboardWrite_ = std::move(text);
    }
    SDL_Event event{};
    event.type = clipboardWriteEvent_;
    sdl().PushEvent(&event);
}

void WindowHost::restore() {
    SDL_Event event{};
    event.type = restoreEvent_;
    sdl().PushEvent(&event);
}

void WindowHost::openInputMethod() {
    SDL_Event event{};
    event.type = inputMethodEvent_;
    sdl().PushEvent(&event);
}

// The window surface as opaque 0xAARRGGBB pixels.
gfx::ImagePtr WindowHost::capture() const {
    windowThread_.check();
    SDL_Surface* surface = sdl().GetWindowSurface(window_);
    if (!surface) {
        return nullptr;
    }
    SDL_Surface* argb = sdl().ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) {
        logSdlError("read back");
        return nullptr;
    }
    auto bitmap = gfx::Bitmap::create(argb->w, argb->h, true);
    if (bitmap) {
        sdl().LockSurface(argb);
        for (int y = 0; y < argb->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                                size_t(y) * size_t(argb->pitch));
            uint32_t* out = bitmap->row(y);
            for (int x = 0; x < argb->w; ++x) {
                out[x] = row[x] | 0xFF000000u;
            }
        }
        sdl().UnlockSurface(argb);
    }
    sdl().FreeSurface(argb);
    return bitmap ? gfx::Image::create(bitmap) : nullptr;
}
