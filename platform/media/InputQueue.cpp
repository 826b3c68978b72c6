/*
 * Simulates recording: queued buffers are filled one at a time from a microphone file or the
 * device's capture and handed to the callback at the pace real recording would take. start() picks
 * the source; scheduleNext() then posts a fill to the main queue for when the front buffer would
 * be full, and fill() delivers it and schedules the next. The client keeps the cycle going by
 * enqueueing buffers again. One mutex guards the state of each queue and is released before the
 * callback runs or more work is scheduled, and a generation number makes fills from before a stop
 * harmless.
 */
#include "platform/media/InputQueue.h"
#include "platform/base/DispatchQueue.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDevice.h"

#include <cmath>
#include <deque>
#include <mutex>
#include <vector>

namespace media {

namespace {

// One source for the whole process, shared by every queue and cleared through the reset registry.
struct MicrophoneState {
    std::mutex mutex;
    std::optional<PcmAudio> source;
};

MicrophoneState& microphone() {
    static base::NoDestructor<MicrophoneState> state;
    static base::ResetRegistry::Registration registration("media::Microphone",
                                                          [] { Microphone::setSource(std::nullopt); });
    return *state;
}

} // namespace

void Microphone::setSource(std::optional<PcmAudio> audio) {
    std::lock_guard lock(microphone().mutex);
    microphone().source = std::move(audio);
}

// A file that cannot be read leaves the earlier source in place.
base::Result<void> Microphone::loadSource(const std::filesystem::path& file) {
    auto audio = Wav::readFile(file);
    if (!audio) {
        return base::fail(audio.error());
    }
    setSource(std::move(*audio));
    return {};
}

std::optional<PcmAudio> Microphone::source() {
    std::lock_guard lock(microphone().mutex);
    return microphone().source;
}

struct InputQueue::State {
    mutable std::mutex mutex;
    BufferCallback callback;
    // Only the sizes of these are used; fill() builds the samples in a vector of its own.
    std::vector<std::vector<int16_t>> buffers;
    // Indexes into buffers, in the order they will be filled.
    std::deque<int> queued;
    PcmAudio source;                       // mono at the queue's rate
    std::unique_ptr<AudioCapture> capture; // the device's microphone, when no source file is given
    // The next sample of source to hand out; not used when recording from the device.
    std::size_t position = 0;
    bool running = false;
    bool pending = false; // a fill is scheduled
    bool disposed = false;
    // Raised by stop() and dispose(). A posted fill carries the value it was scheduled under and
    // does nothing if it has moved on.
    uint64_t generation = 0;
    AudioLevels levels;
};

std::shared_ptr<InputQueue> InputQueue::create(int sampleRate, BufferCallback callback) {
    if (sampleRate != 8000 && sampleRate != 16000) {
        return nullptr;
    }
    return std::shared_ptr<InputQueue>(new InputQueue(sampleRate, std::move(callback)));
}

InputQueue::InputQueue(int sampleRate, BufferCallback callback)
    : sampleRate_(sampleRate), state_(std::make_unique<State>()) {
    state_->callback = std::move(callback);
}

InputQueue::~InputQueue() {
    dispose();
}

int InputQueue::allocateBuffer(std::size_t capacity) {
    std::lock_guard lock(state_->mutex);
    state_->buffers.emplace_back(capacity);
    return static_cast<int>(state_->buffers.size()) - 1;
}

int InputQueue::enqueue(int buffer) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed) {
            return OutputQueue::kStatusDisposed;
        }
        if (buffer < 0 || buffer >= static_cast<int>(state_->buffers.size())) {
            return OutputQueue::kStatusInvalidBuffer;
        }
        state_->queued.push_back(buffer);
    }
    // Called after the lock is released because it takes the same mutex. Before start() it returns
    // without scheduling, so buffers can be queued ahead of time.
    scheduleNext();
    return 0;
}

int InputQueue::start() {
    if (OutputSink::takeStartFailure()) {
        return OutputQueue::kStatusCannotStart;
    }
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed) {
            return OutputQueue::kStatusDisposed;
        }
        // Starting a running queue succeeds without rewinding the source.
        if (state_->running) {
            return 0;
        }
        state_->running = true;
        state_->position = 0;
        state_->source = PcmAudio{sampleRate_, 1, {}};
        // A microphone file wins over the device. It is converted once, here, so a source set
        // later is not heard until the next start. With neither, source stays empty and the
        // buffers come back silent.
        if (auto source = Microphone::source()) {
            state_->source = Wav::toMono(*source, sampleRate_);
        } else if (const auto device = OutputSink::device()) {
            state_->capture = device->openCapture(sampleRate_);
        }
    }
    scheduleNext();
    return 0;
}

int InputQueue::stop() {
    int buffer = -1;
    BufferCallback callback;
    std::unique_ptr<AudioCapture> capture;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed || !state_->running) {
            return 0;
        }
        // Moved to a local declared outside the locked block, so the capture is closed after the
        // mutex is free.
        capture = std::move(state_->capture);
        state_->running = false;
        state_->pending = false;
        // Needed because pending is cleared while the old fill may still be posted. If the queue
        // restarts before it fires, the old fill finds a different generation and returns, leaving
        // only the new one.
        ++state_->generation;
        // Only the front buffer is given back, with no samples; the others stay queued for a later
        // start().
        if (!state_->queued.empty()) {
            buffer = state_->queued.front();
            state_->queued.pop_front();
        }
        callback = state_->callback;
    }
    // The queue no longer counts as running here, so a callback that enqueues the buffer again
    // does not set off another fill.
    if (buffer >= 0 && callback) {
        callback(*this, buffer, {});
    }
    return 0;
}

// Final, unlike stop(): the queued buffers are dropped without a callback, and start() and
// enqueue() are refused from then on. Calling it again does no harm, as the destructor does after
// an explicit dispose.
void InputQueue::dispose() {
    std::unique_ptr<AudioCapture> capture;
    std::lock_guard lock(state_->mutex);
    capture = std::move(state_->capture); // closed after the lock is let go
    state_->disposed = true;
    state_->running = false;
    state_->pending = false;
    ++state_->generation;
    state_->queued.clear();
}

bool InputQueue::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

AudioLevels InputQueue::levels() const {
    std::lock_guard lock(state_->mutex);
    return state_->levels;
}

// Posts at most one fill at a time, which pending ensures even when enqueue() is called several
// times in a row. Without a delay given, it waits as long as the front buffer lasts: 800 samples
// at 8000 Hz is 0.1 s.
void InputQueue::scheduleNext(std::optional<double> after) {
    double delay = 0;
    uint64_t generation = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->running || state_->disposed || state_->pending || state_->queued.empty()) {
            return;
        }
        state_->pending = true;
        delay = after.value_or(
            static_cast<double>(state_->buffers[static_cast<std::size_t>(state_->queued.front())].size()) /
            sampleRate_);
        generation = state_->generation;
    }
    base::postWeakAfter(base::mainQueue(),
                        std::max(0.0, delay - 1e-9), // summed buffer lengths are not exact binary fractions
                        this, [generation](InputQueue& self) { self.fill(generation); });
}

void InputQueue::fill(uint64_t generation) {
    int buffer = -1;
    double missing = 0;
    std::vector<int16_t> samples;
    BufferCallback callback;
    {
        std::lock_guard lock(state_->mutex);
        // Leaves pending alone, since after a restart it belongs to the newer fill.
        if (generation != state_->generation || !state_->running || state_->queued.empty()) {
            return;
        }
        const std::size_t size = state_->buffers[static_cast<std::size_t>(state_->queued.front())].size();
        state_->pending = false;
        // With 1200 of 1600 samples there at 16000 Hz, missing becomes 400 / 16000 = 0.025 s. The
        // buffer stays at the front of the queue and the fill is tried again after that time.
        if (state_->capture && state_->capture->available() < size) {
            // The microphone keeps its own time: a buffer goes back only full, when the rest should be there.
            missing = static_cast<double>(size - state_->capture->available()) / sampleRate_;
        } else {
            buffer = state_->queued.front();
            state_->queued.pop_front();
            // Starts as silence, so when the source file runs out the rest of this buffer, and
            // later ones entirely, are zeros rather than short.
            samples.assign(size, 0);
            if (state_->capture) {
                state_->capture->read(samples);
            } else {
                const auto& source = state_->source.samples;
                for (std::size_t i = 0; i < samples.size() && state_->position < source.size(); ++i) {
                    samples[i] = source[state_->position++];
                }
            }
            // Measured on delivery, so levels() describes the last full buffer and keeps that
            // value after stop().
            state_->levels = AudioLevels::of(samples);
            callback = state_->callback;
        }
    }
    // Still -1 means that the capture was short: wait for the remainder, with no callback yet.
    if (buffer < 0) {
        scheduleNext(missing);
        return;
    }
    if (callback) {
        // The samples live in this call's local vector, so the callback must copy what it wants to
        // keep.
        callback(*this, buffer, samples);
    }
    // If the callback enqueued a buffer, a fill is already pending and this does nothing;
    // otherwise it moves on to the buffers still waiting.
    scheduleNext();
}

} // namespace media
