#pragma once
// The file player for decoded formats: the registered decoder's frames go to an 8 kHz mono output queue of
// three 320-byte buffers (one Speex frame each), refilled from the file as each buffer plays.

#include "KNClasses/Floors/Audio/AudioPlayer.h"

#include <fstream>
#include <memory>

namespace media {
class OutputQueue;
}

class AudioQueuePlayer final : public AudioPlayer {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kBufferCount = 3;
    static constexpr std::size_t kBufferBytes = 320;

    static std::shared_ptr<AudioQueuePlayer> create();
    ~AudioQueuePlayer() override;

    float averagePower() const override;
    float peakPower() const override;

    // The output queue while a decoded file plays (for tests and levels).
    const media::OutputQueue* queue() const { return queue_.get(); }

protected:
    AudioResult<> onPlayWithError() override;
    void onPause() override;
    void onStop() override;
    void onVolumeChanged() override;

private:
    AudioQueuePlayer() = default;
    bool setup();
    void fill(int buffer);
    void cleanUp();
    // The file has no more frames: finished, or an error when it never had one.
    void endPlayback();

    std::shared_ptr<media::OutputQueue> queue_;
    std::ifstream fileStream_;
    bool anyFrame_ = false;
    bool priming_ = false;
    bool draining_ = false; // the decoder has ended; the queued frames still play
    bool endedWhilePriming_ = false;
};
