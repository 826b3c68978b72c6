/*
 * Records audio input to a file by keeping a few buffers cycling through the input queue. Each
 * filled buffer comes back to handleBuffer(), which encodes the samples, appends the result to the
 * file and hands the buffer back for the next stretch. The queue, the file and the sample count
 * live from onStartRecordWithSettings() to cleanUp(), which serves the normal stop, a failed start
 * and the destructor alike.
 */
#include "KNClasses/Floors/Audio/AudioQueueRecorder.h"

#include "platform/media/AudioSession.h"
#include "platform/media/InputQueue.h"

AudioQueueRecorder::AudioQueueRecorder() : self_(std::make_shared<AudioQueueRecorder*>(this)) {}

AudioQueueRecorder::~AudioQueueRecorder() {
    *self_ = nullptr;
    // self_ is cleared first, so a callback that comes while the queue is disposed finds null and
    // does not enter an object being destroyed.
    cleanUp();
}

double AudioQueueRecorder::getRecordTime() const {
    const uint32_t rate = AudioRecorderSettings::rate(settings());
    return rate > 0 ? static_cast<double>(recordedSamples_) / rate : 0;
}

float AudioQueueRecorder::averagePower() const {
    return queue_ ? queue_->levels().average : 0;
}

float AudioQueueRecorder::peakPower() const {
    return queue_ ? queue_->levels().peak : 0;
}

AudioResult<> AudioQueueRecorder::onStartRecordWithSettings(const base::Value& settings) {
    auto fail = [this](int64_t code, std::string_view message) -> AudioResult<> {
        cleanUp();
        return base::fail(AudioError::recorder(code, message));
    };
    recordedSamples_ = 0;
    const auto rate = static_cast<int>(AudioRecorderSettings::rate(settings));
    queue_ = media::InputQueue::create(rate, [weak = std::weak_ptr<AudioQueueRecorder*>(self_)](
                                                 media::InputQueue&, int buffer, std::span<const int16_t> samples) {
        if (auto self = weak.lock(); self && *self) {
            (*self)->handleBuffer(buffer, samples);
        }
    });
    if (!queue_) {
        return fail(-50, "创建AudioQueue失败");
    }
    file_.reset(std::fopen(url()->c_str(), "w+b"));
    if (!file_) {
        return fail(0, "创建录音文件AudioFile失败");
    }
    // 16-bit samples take two bytes each: at 8000 Hz, 8000 * 2 * 0.1 gives 1600 bytes, which is
    // 800 samples per buffer.
    bufferByteSize_ = std::min<std::size_t>(static_cast<std::size_t>(rate * 2 * kBufferSeconds), kMaxBufferBytes);
    for (int i = 0; i < kBufferCount; ++i) {
        const int status = queue_->enqueue(queue_->allocateBuffer(bufferByteSize_ / 2));
        if (status != 0) {
            return fail(status, "音频数据缓存入队列失败");
        }
    }
    int status = queue_->start();
    if (status != 0) {
        // A refused start is tried once more after the audio session is made active; only the
        // second status is reported.
        media::AudioSession::sharedInstance().setActive(true);
        status = queue_->start();
        if (status != 0) {
            return fail(status, "AudioQueueStart执行失败");
        }
    }
    return {};
}

void AudioQueueRecorder::onStopRecord() {
    if (queue_) {
        // Stopping comes before cleanUp() because the empty buffer it hands back still needs the
        // open file and the current encoder.
        queue_->stop();
    }
    cleanUp();
}

void AudioQueueRecorder::handleBuffer(int buffer, std::span<const int16_t> samples) {
    AudioEncoder* encoder = currentEncoder();
    if (!samples.empty()) {
        recordedSamples_ += samples.size();
        if (encoder && (encoder->format() == "spx" || encoder->format() == "mp3")) {
            std::span<const uint8_t> encoded;
            if (encoder->encodeWithData(samples, encoded) == 0) {
                write(encoded);
            }
        }
    } else if (!closed_) {
        // Set once per recording, so further empty buffers do not flush the encoder again.
        closed_ = true;
        if (encoder && encoder->format() == "mp3") {
            std::span<const uint8_t> encoded;
            if (encoder->encodeWithData({}, encoded) == 0) {
                write(encoded);
            }
        }
    }
    if (isRecording() && queue_ && queue_->isRunning()) {
        queue_->enqueue(buffer);
    }
}

void AudioQueueRecorder::write(std::span<const uint8_t> bytes) {
    if (file_ && !bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
        std::fflush(file_.get());
    }
}

void AudioQueueRecorder::cleanUp() {
    recordedSamples_ = 0;
    closed_ = false;
    if (queue_) {
        queue_->dispose();
        queue_.reset();
    }
    file_.reset();
}
