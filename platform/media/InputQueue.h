#pragma once
// The audio input queue, simulated: 16-bit mono PCM at 8 or 16 kHz from the microphone stand-in. Every
// enqueued buffer is filled when its duration has passed on base::Clock and handed to the callback on the main
// run loop (common modes); the owner enqueues it again to keep recording. Stopping hands one buffer back
// without samples, at once, so the owner can flush its encoder.
//
// The microphone plays the WAV file a test or the device profile gives (resampled to the queue's rate), from
// its start for every queue, then silence. Without a file, a queue records from the installed audio device's
// capture (OutputSink::setDevice), where there is one: each buffer is handed back when it is full.

#include "platform/media/OutputQueue.h"
#include "platform/media/Wav.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace media {

class Microphone {
public:
    // None: silence.
    static void setSource(std::optional<PcmAudio> audio);
    // Why not (and the source unchanged) when the file is not a readable WAV.
    static base::Result<void> loadSource(const std::filesystem::path& file);
    static std::optional<PcmAudio> source();
};

class InputQueue : public std::enable_shared_from_this<InputQueue> {
public:
    // The buffer, by index, and the samples captured into it (empty: the final buffer after stop).
    using BufferCallback = std::function<void(InputQueue&, int buffer, std::span<const int16_t> samples)>;

    static std::shared_ptr<InputQueue> create(int sampleRate, BufferCallback callback);
    ~InputQueue();

    int sampleRate() const { return sampleRate_; }
    int allocateBuffer(std::size_t capacity);
    int enqueue(int buffer);
    int start();
    // Hands the first queued buffer back empty, on the calling thread, then stops.
    int stop();
    void dispose();
    bool isRunning() const;
    AudioLevels levels() const;

private:
    struct State;
    InputQueue(int sampleRate, BufferCallback callback);
    // The next fill after the front buffer's length, or after `after` seconds.
    void scheduleNext(std::optional<double> after = std::nullopt);
    void fill(uint64_t generation);

    const int sampleRate_;
    std::unique_ptr<State> state_;
};

} // namespace media
