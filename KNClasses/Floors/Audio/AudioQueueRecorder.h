#pragma once
// The recorder on the audio input queue: three buffers of 0.1 s at the settings' rate; each captured buffer is
// encoded and written to the file on the main run loop, and the empty buffer that stopping hands back lets an
// MP3 encoder flush its last frames.

#include "KNClasses/Floors/Audio/AudioRecorder.h"

#include <cstdio>
#include <memory>
#include <span>

namespace media {
class InputQueue;
}

class AudioQueueRecorder final : public AudioRecorder {
public:
    static constexpr int kBufferCount = 3;
    static constexpr double kBufferSeconds = 0.1;
    static constexpr std::size_t kMaxBufferBytes = 327680;

    AudioQueueRecorder();
    ~AudioQueueRecorder() override;

    float averagePower() const override;
    float peakPower() const override;
    double getRecordTime() const override;
    double currentTime() const override { return getRecordTime(); }
    // Bytes per buffer of the running recording.
    std::size_t bufferByteSize() const { return bufferByteSize_; }

protected:
    AudioResult<> onStartRecordWithSettings(const base::Value& settings) override;
    void onStopRecord() override;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    void handleBuffer(int buffer, std::span<const int16_t> samples);
    void write(std::span<const uint8_t> bytes);
    void cleanUp();

    std::shared_ptr<media::InputQueue> queue_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::size_t bufferByteSize_ = 0;
    uint64_t recordedSamples_ = 0; // counted, not summed in seconds, so whole seconds stay whole
    bool closed_ = false;
    // The input queue calls back through this, so a recorder that has gone is never reached.
    std::shared_ptr<AudioQueueRecorder*> self_;
};
