/*
 * Plays a decoded file by pulling: the output queue asks for a buffer on the main run loop, and
 * fill() reads the file, decodes one frame and queues it. A start primes the buffers by hand
 * before the queue runs; at the end of the data the player drains what is queued, then
 * endPlayback() reports a finish or an error. The decoder belongs to the base class, while the
 * queue and the open file are held here and released together by cleanUp().
 */
#include "KNClasses/Floors/Audio/AudioQueuePlayer.h"

#include "platform/base/RunLoop.h"
#include "platform/media/AudioSession.h"
#include "platform/media/OutputQueue.h"

#include <array>

namespace {

// Samples are 16-bit, so a buffer holds half as many samples as bytes.
constexpr std::size_t kFrameSamples = AudioQueuePlayer::kBufferBytes / 2;
constexpr std::size_t kReadBytes = 1024;

} // namespace

std::shared_ptr<AudioQueuePlayer> AudioQueuePlayer::create() {
    // The object must have a shared owner from the start, because the queue callback and the
    // posted tasks reach it through weak_from_this().
    return std::shared_ptr<AudioQueuePlayer>(new AudioQueuePlayer());
}

AudioQueuePlayer::~AudioQueuePlayer() {
    cleanUp();
}

float AudioQueuePlayer::averagePower() const {
    return queue_ ? queue_->levels().average : 0;
}

float AudioQueuePlayer::peakPower() const {
    return queue_ ? queue_->levels().peak : 0;
}

bool AudioQueuePlayer::setup() {
    queue_ = media::OutputQueue::create(
        kSampleRate, media::OutputQueue::CallbackThread::MainRunLoop,
        [weak = std::weak_ptr<AudioPlayer>(weak_from_this())](media::OutputQueue&, int buffer) {
            if (auto self = std::static_pointer_cast<AudioQueuePlayer>(weak.lock())) {
                self->fill(buffer);
            }
        });
    if (!queue_) {
        return false;
    }
    for (int i = 0; i < kBufferCount; ++i) {
        queue_->allocateBuffer(kFrameSamples);
    }
    queue_->setVolume(volume());
    return true;
}

AudioResult<> AudioQueuePlayer::onPlayWithError() {
    // Pausing keeps the queue, its buffers and the file position, so a resume just restarts the
    // queue. Without a queue, the file is opened from its beginning.
    if (paused() && queue_) {
        if (const int status = queue_->start(); status != 0) {
            return base::fail(AudioError::player(status, "恢复播放AudioQueue失败"));
        }
        return {};
    }
    if (!setup()) {
        return base::fail(AudioError::player(11, "初始化音频设置失败"));
    }
    fileStream_ = std::ifstream(*url(), std::ios::binary);
    if (!fileStream_) {
        cleanUp();
        return base::fail(AudioError::player(12, "The file could not be opened."));
    }
    anyFrame_ = false;
    draining_ = false;
    endedWhilePriming_ = false;
    // While this is set, fill() only notes the end of the data. Calling endPlayback() there would
    // dispose of the queue inside this loop and tell the delegate before the play call had
    // returned.
    priming_ = true;
    for (int i = 0; i < kBufferCount && !endedWhilePriming_; ++i) {
        fill(i);
    }
    priming_ = false;
    // A short file may end before the buffers are all filled. With three buffers and two frames,
    // the third fill finds the end, and playback starts already draining, so later callbacks just
    // wait for the two frames to play.
    draining_ = endedWhilePriming_;
    if (endedWhilePriming_ && queue_->queuedBuffers() == 0) {
        // Nothing to play: the end is told once this call has returned.
        base::RunLoop::main().post([weak = weak_from_this()] {
            // A stop() made before this task runs has released the queue, and then no end is
            // reported.
            if (auto self = std::static_pointer_cast<AudioQueuePlayer>(weak.lock()); self && self->queue_) {
                self->endPlayback();
            }
        });
        return {};
    }
    const int status = queue_->start();
    if (status == 0) {
        return {};
    }
    base::Status failure = AudioError::player(status, "执行AudioQueueStart失败");
    if (media::AudioSession::sharedInstance().otherAudioIsPlaying()) {
        // The caller gets this failure directly, and playWithError() then finishes the decoder;
        // only the queue and the file are left to release here.
        cleanUp();
        return base::fail(std::move(failure));
    }
    // Without other audio the start is reported as begun and its failure comes back later, as the queue's
    // start would from its own thread.
    base::RunLoop::main().post([weak = weak_from_this(), failure] {
        if (auto self = std::static_pointer_cast<AudioQueuePlayer>(weak.lock())) {
            // Stopped first, so the delegate finds the player idle when it hears of the error.
            self->stop();
            self->reportError(failure);
        }
    });
    return {};
}

void AudioQueuePlayer::fill(int buffer) {
    if (!queue_ || !currentDecoder()) {
        return;
    }
    if (draining_) {
        if (queue_->queuedBuffers() == 0) {
            endPlayback();
        }
        return;
    }
    std::array<int16_t, kFrameSamples> frame{};
    // Empty input asks for a frame from bytes the decoder was given earlier. Another 1024 bytes
    // are read only when that yields nothing, so one read can serve several frames.
    long got = currentDecoder()->decodeWithData({}, frame);
    bool atEnd = false;
    if (got <= 0) {
        std::array<uint8_t, kReadBytes> bytes{};
        fileStream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const auto n = static_cast<std::size_t>(fileStream_.gcount());
        atEnd = n == 0;
        got = currentDecoder()->decodeWithData(std::span<const uint8_t>(bytes.data(), n), frame);
    }
    if (got == 0 && atEnd) {
        got = -1; // a file that never yields a frame would otherwise be read past its end forever
    }
    if (got == -1) {
        if (priming_) {
            endedWhilePriming_ = true;
            return;
        }
        // The frames already queued still play before the end is told.
        if (queue_->queuedBuffers() > 0) {
            draining_ = true;
            return;
        }
        endPlayback();
        return;
    }
    anyFrame_ = anyFrame_ || got > 0;
    // Only the decoded samples are queued; the rest of the frame array is left out.
    queue_->enqueue(buffer, std::span<const int16_t>(frame.data(), static_cast<std::size_t>(got)));
}

void AudioQueuePlayer::endPlayback() {
    queue_->stop(true);
    cleanUp();
    // Data that ended without a single decoded sample counts as a failure, not as a finished file.
    // cleanUp() leaves the decoder alone, so stop() is what finishes it on this path;
    // finishDecodedPlayback() does so on the other.
    if (!anyFrame_) {
        const base::Status error = AudioError::player(2, AudioPlayer::kDecoderSetupMessage);
        stop();
        reportError(error);
        return;
    }
    finishDecodedPlayback();
}

void AudioQueuePlayer::onPause() {
    if (queue_ && !queue_->isPaused()) {
        queue_->pause();
    }
}

void AudioQueuePlayer::onStop() {
    if (queue_) {
        queue_->stop(true);
    }
    cleanUp();
}

void AudioQueuePlayer::onVolumeChanged() {
    // With no queue yet there is nothing to change; setup() applies the stored volume later.
    if (queue_) {
        queue_->setVolume(volume());
    }
}

// Some endings come through here twice, as when endPlayback() goes on to stop(), so each part is
// released only if still held.
void AudioQueuePlayer::cleanUp() {
    if (queue_) {
        queue_->dispose();
        queue_.reset();
    }
    if (fileStream_.is_open()) {
        fileStream_.close();
    }
}
