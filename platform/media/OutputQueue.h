#pragma once
// The audio output queue, simulated: 16-bit mono PCM at one sample rate, played from a few buffers that the
// owner fills and enqueues. Each enqueued buffer "plays" for its duration on base::Clock and then goes to the
// sink (OutputSink) and back to its owner through the buffer callback, so a test hears playback by moving the
// manual clock. Callbacks run on the main run loop in the common modes, or on the queue's own serial thread.
//
// Calls return the platform's status numbers: 0 for success, anything else is a failure.
//
// Not for: mixing several sounds; every queue is its own output.

#include "platform/device/StandInLog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace media {

struct AudioLevels {
    float average = 0; // linear RMS of the last buffer, 0..1
    float peak = 0;    // linear peak of the last buffer, 0..1

    static AudioLevels of(std::span<const int16_t> samples, float volume = 1);
};

class AudioDevice;

// Where played audio goes: nowhere (the default) with a log line per queue, or WAV files in a folder; and, with
// a real device installed, to the speakers as well.
class OutputSink {
public:
    // The device every queue that starts afterwards plays on, besides the log; nullptr: none (the default).
    static void setDevice(std::shared_ptr<AudioDevice> device);
    static std::shared_ptr<AudioDevice> device();
    // One line per disposed queue that played anything: "output <rate> Hz <frames> frames <fnv1a-64 hex>".
    static device::StandInLog& log();
    // Every queue writes what it played to "<n>.wav" in `folder`; none: nothing is written.
    static void setWavFolder(std::optional<std::filesystem::path> folder);
    // Unpaced: buffers complete as soon as the loop gets to them, for measuring decode speed.
    static void setPaced(bool paced);
    static bool paced();
    // The next `count` starts of any queue (output or input) fail with status -66681.
    static void failNextStarts(int count);
    static bool takeStartFailure();
    static void reset();
};

// The 64-bit FNV-1a hash that the sink logs, over the samples' little-endian bytes.
uint64_t pcmHash(std::span<const int16_t> samples, uint64_t seed = 14695981039346656037ull);

class OutputQueue : public std::enable_shared_from_this<OutputQueue> {
public:
    enum class CallbackThread { MainRunLoop, OwnThread };
    // The buffer that has played, by index.
    using BufferCallback = std::function<void(OutputQueue&, int buffer)>;
    using RunningListener = std::function<void(OutputQueue&, bool running)>;

    static constexpr int kStatusNotRunning = -66678;
    static constexpr int kStatusInvalidBuffer = -66687;
    static constexpr int kStatusDisposed = -66680;
    static constexpr int kStatusCannotStart = -66681;

    static std::shared_ptr<OutputQueue> create(int sampleRate, CallbackThread thread, BufferCallback callback);
    ~OutputQueue();

    int sampleRate() const { return sampleRate_; }
    // A new buffer of `capacity` samples; its index.
    int allocateBuffer(std::size_t capacity);
    // Copies the samples (at most the capacity) and queues the buffer.
    int enqueue(int buffer, std::span<const int16_t> samples);
    int start();
    int pause();
    // Immediate: queued buffers are dropped and the queue stops now. Otherwise it stops once they played.
    int stop(bool immediate);
    // Queued buffers are dropped without playing.
    int flush();
    // No callback comes after this returns.
    void dispose();

    void setVolume(float volume);
    float volume() const;
    void setRunningListener(RunningListener listener);
    bool isRunning() const;
    bool isPaused() const;
    // Samples played since the first start; kStatusNotRunning while stopped.
    int currentSampleTime(double& sampleTime) const;
    AudioLevels levels() const;
    std::size_t queuedBuffers() const;

private:
    struct State;
    OutputQueue(int sampleRate, CallbackThread thread, BufferCallback callback);
    void scheduleHead();
    void finishHead(uint64_t generation);
    void dispatch(std::function<void()> task, double delay);
    void setRunning(bool running);

    const int sampleRate_;
    const CallbackThread thread_;
    std::unique_ptr<State> state_;
};

} // namespace media
