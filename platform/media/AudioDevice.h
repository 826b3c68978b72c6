#pragma once
// A real audio output, where the host has one (the desktop's, through SDL). Output queues keep their pace on
// base::Clock as always; with a device installed (OutputSink::setDevice) each queue also opens a stream on it and
// hands it every buffer as the buffer starts to play, so what the client plays is heard.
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

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // A stream of 16-bit mono samples at `sampleRate`; nullptr when the device refuses one.
    virtual std::unique_ptr<AudioStream> openStream(int sampleRate) = 0;
};

} // namespace media
