#pragma once
// The recorder on the input unit: one buffer of a second at the settings' rate, rendered from the microphone,
// encoded and written straight to the file as it fills. Unlike the queue recorder it keeps no recorded time
// (currentTime stays 0) and hands the encoder no last, empty buffer on stop. Nothing of the client records
// through it; the audio manager uses the queue recorder.
//
// Main thread only: the unit's callbacks come on the main run loop.

#include "KNClasses/Floors/Audio/AudioRecorder.h"

#include "platform/base/SequenceChecker.h"

#include <cstdio>
#include <memory>
#include <span>

namespace media {
class InputQueue;
}

class RemoteIORecorder final : public AudioRecorder {
public:
    static constexpr double kBufferSeconds = 1;

    RemoteIORecorder();
    ~RemoteIORecorder() override;

    // Bytes of the buffer of the running recording.
    std::size_t bufferByteSize() const { return bufferByteSize_; }

protected:
    AudioResult<> onStartRecordWithSettings(const base::Value& settings) override;
    void onStopRecord() override;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // The steps before the unit starts, each failing with its message.
    AudioResult<> configure(int rate);
    void render(int buffer, std::span<const int16_t> samples);
    void cleanUp();

    std::shared_ptr<media::InputQueue> audioUnit_;
    std::unique_ptr<std::FILE, FileCloser> fileStream_;
    int audioBuffer_ = -1;
    std::size_t bufferByteSize_ = 0;
    // The unit calls back through this, so a recorder that has gone is never reached.
    std::shared_ptr<RemoteIORecorder*> self_;
    base::SequenceChecker sequence_;
};
