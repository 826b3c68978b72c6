#include "platform/media/SdlAudioDevice.h"

#include "platform/base/Log.h"
#include "platform/media/SdlLibrary.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace media {

namespace {

// About a second of 48 kHz audio waiting per stream (or four of a 16 kHz microphone nobody reads); older samples
// give way so a stalled device or reader cannot grow it.
constexpr std::size_t kMaxQueuedSamples = 1 << 16;

// Only once open() found the library.
const SdlLibrary& sdl() {
    return *SdlLibrary::get();
}

// SDL's audio subsystem, held by each open stream and microphone. While it is up, SDL lists the sound cards
// every few seconds on a thread of its own, so a client that plays nothing keeps it down.
class AudioSubsystem {
public:
    AudioSubsystem() : up_(sdl().InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    ~AudioSubsystem() {
        if (up_) {
            sdl().QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    AudioSubsystem(const AudioSubsystem&) = delete;
    AudioSubsystem& operator=(const AudioSubsystem&) = delete;

private:
    bool up_;
};

// A 16-bit mono device whose callback gets `userdata`; 0 when SDL has none. No changes allowed: SDL converts
// between our format and the hardware's itself.
SDL_AudioDeviceID openDevice(bool capture, int sampleRate, Uint16 samples, SDL_AudioCallback callback, void* userdata) {
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = samples;
    want.callback = callback;
    want.userdata = userdata;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = sdl().OpenAudioDevice(nullptr, capture ? 1 : 0, &want, &have, 0);
    if (id == 0) {
        base::log(base::LogLevel::Warning,
                  std::string(capture ? "audio: no microphone: " : "audio: no output stream: ") + sdl().GetError());
    }
    return id;
}

class SdlAudioStream final : public AudioStream {
public:
    static std::unique_ptr<SdlAudioStream> open(int sampleRate) {
        auto stream = std::make_unique<SdlAudioStream>();
        stream->id_ = openDevice(false, sampleRate, 1024, &SdlAudioStream::fill, stream.get());
        if (stream->id_ == 0) {
            return nullptr;
        }
        // Paused until the first samples arrive, so the device does not start on silence.
        return stream;
    }

    ~SdlAudioStream() override {
        if (id_ != 0) {
            sdl().CloseAudioDevice(id_);
        }
    }

    void write(std::span<const int16_t> samples) override {
        {
            std::lock_guard lock(mutex_);
            pending_.insert(pending_.end(), samples.begin(), samples.end());
            if (pending_.size() > kMaxQueuedSamples) {
                pending_.erase(pending_.begin(),
                               pending_.begin() + static_cast<std::ptrdiff_t>(pending_.size() - kMaxQueuedSamples));
            }
        }
        // Outside our lock: SDL takes its device lock here and holds it while fill() takes ours.
        if (!started_) {
            started_ = true;
            sdl().PauseAudioDevice(id_, 0);
        }
    }

    void clear() override {
        std::lock_guard lock(mutex_);
        pending_.clear();
        drained_.notify_all();
    }

    void setPaused(bool paused) override {
        started_ = !paused;
        sdl().PauseAudioDevice(id_, paused ? 1 : 0);
    }

    bool drain(double seconds) override {
        std::unique_lock lock(mutex_);
        return drained_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return pending_.empty(); });
    }

private:
    // SDL's audio thread: the next samples, silence where there are none.
    static void SDLCALL fill(void* userdata, Uint8* out, int length) {
        auto* self = static_cast<SdlAudioStream*>(userdata);
        const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(int16_t);
        std::lock_guard lock(self->mutex_);
        const std::size_t n = std::min(wanted, self->pending_.size());
        auto* samples = reinterpret_cast<int16_t*>(out);
        std::copy_n(self->pending_.begin(), n, samples);
        self->pending_.erase(self->pending_.begin(), self->pending_.begin() + static_cast<std::ptrdiff_t>(n));
        std::memset(samples + n, 0, (wanted - n) * sizeof(int16_t));
        if (self->pending_.empty()) {
            self->drained_.notify_all();
        }
    }

    AudioSubsystem audio_; // let go after the destructor closed the device
    SDL_AudioDeviceID id_ = 0;
    bool started_ = false; // the owner's thread only
    std::mutex mutex_;
    std::condition_variable drained_;
    std::deque<int16_t> pending_;
};

// SDL's audio thread appends what the microphone took; the recorder reads on the main thread.
class SdlAudioCapture final : public AudioCapture {
public:
    static std::unique_ptr<SdlAudioCapture> open(int sampleRate) {
        auto capture = std::make_unique<SdlAudioCapture>();
        capture->id_ = openDevice(true, sampleRate, 512, &SdlAudioCapture::take, capture.get());
        if (capture->id_ == 0) {
            return nullptr;
        }
        sdl().PauseAudioDevice(capture->id_, 0);
        return capture;
    }

    ~SdlAudioCapture() override {
        if (id_ != 0) {
            sdl().CloseAudioDevice(id_); // waits for the audio thread to leave take()
        }
    }

    std::size_t available() const override {
        std::lock_guard lock(mutex_);
        return taken_.size();
    }

    std::size_t read(std::span<int16_t> out) override {
        std::lock_guard lock(mutex_);
        const std::size_t n = std::min(out.size(), taken_.size());
        std::copy_n(taken_.begin(), n, out.begin());
        taken_.erase(taken_.begin(), taken_.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

private:
    static void SDLCALL take(void* userdata, Uint8* in, int length) {
        auto* self = static_cast<SdlAudioCapture*>(userdata);
        const auto* samples = reinterpret_cast<const int16_t*>(in);
        const std::size_t count = static_cast<std::size_t>(length) / sizeof(int16_t);
        std::lock_guard lock(self->mutex_);
        self->taken_.insert(self->taken_.end(), samples, samples + count);
        if (self->taken_.size() > kMaxQueuedSamples) {
            self->taken_.erase(self->taken_.begin(),
                               self->taken_.begin() +
                                   static_cast<std::ptrdiff_t>(self->taken_.size() - kMaxQueuedSamples));
        }
    }

    AudioSubsystem audio_; // let go after the destructor closed the device
    SDL_AudioDeviceID id_ = 0;
    mutable std::mutex mutex_;
    std::deque<int16_t> taken_;
};

} // namespace

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::open() {
    if (!SdlLibrary::get()) {
        base::log(base::LogLevel::Info, "audio: no desktop output: " + SdlLibrary::failure());
        return nullptr;
    }
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        base::log(base::LogLevel::Info, std::string("audio: no desktop output: ") + sdl().GetError());
        return nullptr;
    }
    const char* driver = sdl().GetCurrentAudioDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0) {
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    base::log(base::LogLevel::Info, std::string("audio: playing through ") + driver);
    // Up again with the first stream.
    sdl().QuitSubSystem(SDL_INIT_AUDIO);
    return std::make_shared<SdlAudioDevice>();
}

std::unique_ptr<AudioStream> SdlAudioDevice::openStream(int sampleRate) {
    return SdlAudioStream::open(sampleRate);
}

std::unique_ptr<AudioCapture> SdlAudioDevice::openCapture(int sampleRate) {
    return SdlAudioCapture::open(sampleRate);
}

} // namespace media
