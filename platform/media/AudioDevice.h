#pragma once
// A real audio output and microphone, where the host has them (the desktop's, through SDL). Output queues keep
// their pace on base::Clock as always; with a device installed (OutputSink::setDevice) each queue also opens a
// stream on it and hands it every buffer as the buffer starts to play, so what the client plays is heard; an
// input queue with no microphone file given records from the device's capture.
//
// Not for: tests and headless runs, which keep the simulated output alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace media {

class AudioStream {
public:
    virtual ~AudioStream() = default;
    // Queues samples (16-bit mono at the stream's rate) behind what is queued.
    virtual void write(std::span<const int16_t> samples) = 0;
    // Drops what has not been played yet.
    virtual void clear() = 0;
    virtual void setPaused(bool paused) = 0;
    // Waits until the device has taken every queued sample, at most `seconds` of real time; whether it did.
    virtual bool drain(double seconds) = 0;
};

// What the microphone took since it opened, waiting to be read; older samples give way when nobody reads.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    virtual std::size_t available() const = 0;
    // Moves the oldest samples, as many as fit and are there, into `out`; how many.
    virtual std::size_t read(std::span<int16_t> out) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // A stream of 16-bit mono samples at `sampleRate`; nullptr when the device refuses one.
    virtual std::unique_ptr<AudioStream> openStream(int sampleRate) = 0;
    // The microphone as 16-bit mono at `sampleRate`, recording from now; nullptr when there is none.
    virtual std::unique_ptr<AudioCapture> openCapture(int sampleRate) = 0;
};

} // namespace media
