/*
 * Records from the platform's input queue through the current encoder into a file. Starting has
 * configure() open the queue, the file and a single buffer before the queue runs; each filled
 * buffer comes back to render(), which encodes and writes it and queues the same buffer again. A
 * failed start, a stop and destruction all end in cleanUp(), which copes with a half-built
 * recorder. The calls belong on one sequence, which sequence_ checks.
 */
#include "KNClasses/Floors/Audio/RemoteIORecorder.h"

#include "platform/base/Text.h"
#include "platform/media/InputQueue.h"

#include <cerrno>
#include <cstring>

namespace {

// What the platform answers for a parameter it cannot take.
constexpr int kParamErr = -50;

} // namespace

RemoteIORecorder::RemoteIORecorder() : self_(std::make_shared<RemoteIORecorder*>(this)) {}

// The shared pointer is cleared before the queue is disposed of, so a buffer delivered meanwhile
// finds no recorder and is dropped.
RemoteIORecorder::~RemoteIORecorder() {
    *self_ = nullptr;
    cleanUp();
}

AudioResult<> RemoteIORecorder::onStartRecordWithSettings(const base::Value& settings) {
    sequence_.check();
    const auto rate = static_cast<int>(AudioRecorderSettings::rate(settings));
    // configure() can fail after the queue or the file is already open, so the failure path
    // releases them.
    if (auto configured = configure(rate); !configured) {
        cleanUp();
        return configured;
    }
    if (const int status = audioUnit_->start(); status != 0) {
        cleanUp();
        return base::unexpected(
            AudioError::recorder(status, base::text::format("Could not start the AudioUnit (ID=%ld)", long(status))));
    }
    return {};
}

AudioResult<> RemoteIORecorder::configure(int rate) {
    sequence_.check();
    const auto fail = [](int64_t status, const std::string& message) -> AudioResult<> {
        return base::unexpected(AudioError::recorder(status, message));
    };
    // The callback holds only a weak reference, so a queue that outlives the recorder neither
    // keeps it alive nor calls into it.
    audioUnit_ = media::InputQueue::create(rate, [weak = std::weak_ptr<RemoteIORecorder*>(self_)](
                                                     media::InputQueue&, int buffer, std::span<const int16_t> samples) {
        if (auto self = weak.lock(); self && *self) {
            (*self)->render(buffer, samples);
        }
    });
    if (!audioUnit_) {
        return fail(kParamErr, base::text::format("Couldn't open AudioUnit component (ID=%ld)", long(kParamErr)));
    }
    // Opening truncates the file, so it waits until there is a queue; without an input device an
    // existing recording stays untouched.
    fileStream_.reset(std::fopen(url()->c_str(), "wb"));
    if (!fileStream_) {
        return fail(errno, std::strerror(errno));
    }
    const auto samples = static_cast<std::size_t>(rate * kBufferSeconds);
    audioBuffer_ = audioUnit_->allocateBuffer(samples);
    if (audioBuffer_ < 0) {
        return fail(0, "Could not allocate buffers for recording (ID=0");
    }
    bufferByteSize_ = samples * sizeof(int16_t);
    if (const int status = audioUnit_->enqueue(audioBuffer_); status != 0) {
        return fail(status, base::text::format("Could not initialize the AudioUnit (ID=%ld)", long(status)));
    }
    return {};
}

void RemoteIORecorder::render(int buffer, std::span<const int16_t> samples) {
    sequence_.check();
    // The unit hands back an empty buffer when it stops; this recorder has nothing to flush then.
    if (samples.empty()) {
        return;
    }
    if (AudioEncoder* encoder = currentEncoder(); encoder && fileStream_) {
        std::span<const uint8_t> encoded;
        // An encoder can succeed without output while it still gathers samples; nothing is written
        // then.
        if (encoder->encodeWithData(samples, encoded) == 0 && !encoded.empty()) {
            std::fwrite(encoded.data(), 1, encoded.size(), fileStream_.get());
            // Flushed after each block, so the encoded data does not sit in the stream's buffer
            // until the file is closed.
            std::fflush(fileStream_.get());
        }
    }
    // There is one buffer, so recording goes on only if it is queued again; once recording has
    // stopped it is left out.
    if (isRecording() && audioUnit_ && audioUnit_->isRunning()) {
        audioUnit_->enqueue(buffer);
    }
}

void RemoteIORecorder::onStopRecord() {
    sequence_.check();
    if (audioUnit_) {
        // Stopped while the file is still open, so samples handed back during the stop can still
        // be written.
        audioUnit_->stop();
    }
    cleanUp();
}

void RemoteIORecorder::cleanUp() {
    sequence_.check();
    if (audioUnit_) {
        audioUnit_->dispose();
        audioUnit_.reset();
    }
    // Closed after the queue is gone, when no more buffers can need it.
    fileStream_.reset();
    audioBuffer_ = -1;
    bufferByteSize_ = 0;
}
