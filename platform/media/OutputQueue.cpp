/*
 * Plays queued PCM buffers in simulated time: a buffer counts as played when a task delayed by its
 * length runs, and the callback then hands it back. scheduleHead() starts the front buffer and
 * finishHead() ends it and starts the next, a loop that enqueue() and start() set going. A
 * generation number voids delayed tasks that a pause, stop, flush or dispose has overtaken. Each
 * queue guards its state with its own mutex, released before callbacks so that they can use the
 * queue, while the device, pacing and WAV folder are shared through the sink. Disposing logs the
 * frame count and hash of what was played.
 */
#include "platform/media/OutputQueue.h"

#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDevice.h"
#include "platform/media/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

namespace media {

namespace {

// Deadlines are summed from buffer lengths that binary fractions do not hold exactly; a nanosecond early keeps
// a buffer from missing a clock step that ends on its nominal time.
constexpr double kPacingSlack = 1e-9;

struct SinkState {
    std::mutex mutex;
    device::StandInLog log;
    std::optional<std::filesystem::path> wavFolder;
    // When false, buffers end without waiting for their duration.
    bool paced = true;
    std::shared_ptr<AudioDevice> device;
    int startFailures = 0;
    // Number of the last WAV file handed out; reset() starts it over.
    int fileNumber = 0;
};

// Both statics are made once, on first use, so the reset is registered only if something touched
// the sink.
SinkState& sink() {
    static base::NoDestructor<SinkState> state;
    static base::ResetRegistry::Registration registration("media::OutputSink", [] { OutputSink::reset(); });
    return *state;
}

} // namespace

// Levels are linear fractions of full scale, not decibels: the average is the root mean square.
// Samples 16384 and -16384 at volume 0.5 give 0.25 for both average and peak. Without samples the
// default levels are returned.
AudioLevels AudioLevels::of(std::span<const int16_t> samples, float volume) {
    AudioLevels levels;
    if (samples.empty()) {
        return levels;
    }
    double sum = 0;
    int peak = 0;
    for (int16_t s : samples) {
        sum += static_cast<double>(s) * s;
        // Widened to int before abs(), because 32768, the magnitude of the lowest sample, does not
        // fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    levels.average = static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0) * volume;
    levels.peak = static_cast<float>(peak / 32768.0) * volume;
    return levels;
}

device::StandInLog& OutputSink::log() {
    return sink().log;
}

void OutputSink::setWavFolder(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(sink().mutex);
    sink().wavFolder = std::move(folder);
}

void OutputSink::setDevice(std::shared_ptr<AudioDevice> device) {
    std::lock_guard lock(sink().mutex);
    sink().device = std::move(device);
}

std::shared_ptr<AudioDevice> OutputSink::device() {
    std::lock_guard lock(sink().mutex);
    return sink().device;
}

void OutputSink::setPaced(bool paced) {
    std::lock_guard lock(sink().mutex);
    sink().paced = paced;
}

bool OutputSink::paced() {
    std::lock_guard lock(sink().mutex);
    return sink().paced;
}

void OutputSink::failNextStarts(int count) {
    std::lock_guard lock(sink().mutex);
    sink().startFailures = count;
}

// Tests and uses up one failure under a single lock, so two queues starting together cannot both
// take the last one. After failNextStarts(2), two starts fail and the third goes ahead.
bool OutputSink::takeStartFailure() {
    std::lock_guard lock(sink().mutex);
    if (sink().startFailures <= 0) {
        return false;
    }
    --sink().startFailures;
    return true;
}

// Changes the fields directly, since the setters would lock the same mutex again. Existing queues
// are not touched and keep the stream they opened.
void OutputSink::reset() {
    SinkState& s = sink();
    std::lock_guard lock(s.mutex);
    s.log.clear();
    s.wavFolder.reset();
    s.paced = true;
    s.device.reset();
    s.startFailures = 0;
    s.fileNumber = 0;
}

// The seed is the running hash, so hashing buffers in turn gives the same value as hashing them
// joined; how audio was cut into buffers does not show. The low byte goes first on any host.
uint64_t pcmHash(std::span<const int16_t> samples, uint64_t seed) {
    uint64_t hash = seed;
    for (int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        for (uint8_t byte : {static_cast<uint8_t>(u & 0xff), static_cast<uint8_t>(u >> 8)}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

struct OutputQueue::State {
    mutable std::mutex mutex;
    BufferCallback callback;
    RunningListener runningListener;
    base::DispatchQueue ownThread;
    std::vector<std::vector<int16_t>> buffers;
    // Kept apart from the vectors, whose own capacity may be larger than what was asked for.
    std::vector<std::size_t> capacities;
    // Buffer indexes in playing order; the front one is the head, playing or next to play.
    std::deque<int> queued;
    bool running = false;
    bool paused = false;
    // Set by a stop that lets the queue play out, cleared by start() or when the last buffer ends.
    bool stopWhenDrained = false;
    bool disposed = false;
    bool headPlaying = false;
    double headStarted = 0;   // monotonic time the head's current stretch began
    // Above zero while the head is not playing means it was interrupted by a pause; zero means the
    // next head starts from its beginning.
    double headRemaining = 0; // seconds of the head still to play
    double headTotal = 0;     // seconds of the whole head buffer
    // Goes up whenever the head is started or interrupted. A delayed task carries the value it was
    // scheduled with and does nothing if it no longer matches.
    uint64_t generation = 0;
    // Frames of finished buffers only; the part of the head already played is added when asked
    // for. Stopping does not set it back.
    double sampleTime = 0;
    float volume = 1;
    AudioLevels levels;
    uint64_t framesPlayed = 0;
    uint64_t hash = 14695981039346656037ull;
    std::vector<int16_t> played;         // kept only when a WAV folder is set
    std::unique_ptr<AudioStream> stream; // on the sink's device, once started with one
};

// The rate divides buffer lengths later, so zero and negative rates are refused. Queues must be
// held by a shared_ptr, as their delayed tasks use weak_from_this().
std::shared_ptr<OutputQueue> OutputQueue::create(int sampleRate, CallbackThread thread, BufferCallback callback) {
    if (sampleRate <= 0) {
        return nullptr;
    }
    std::shared_ptr<OutputQueue> queue(new OutputQueue(sampleRate, thread, std::move(callback)));
    return queue;
}

OutputQueue::OutputQueue(int sampleRate, CallbackThread thread, BufferCallback callback)
    : sampleRate_(sampleRate), thread_(thread), state_(std::make_unique<State>()) {
    state_->callback = std::move(callback);
    if (thread_ == CallbackThread::OwnThread) {
        state_->ownThread = base::DispatchQueue::createSerial("AudioQueue");
    }
}

OutputQueue::~OutputQueue() {
    dispose();
}

// The index is the position in the list. Buffers are not removed, so it stays valid as long as the
// queue lives.
int OutputQueue::allocateBuffer(std::size_t capacity) {
    std::lock_guard lock(state_->mutex);
    state_->buffers.emplace_back();
    state_->buffers.back().reserve(capacity);
    state_->capacities.push_back(capacity);
    return static_cast<int>(state_->buffers.size()) - 1;
}

int OutputQueue::enqueue(int buffer, std::span<const int16_t> samples) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed) {
            return kStatusDisposed;
        }
        if (buffer < 0 || buffer >= static_cast<int>(state_->buffers.size())) {
            return kStatusInvalidBuffer;
        }
        auto& data = state_->buffers[static_cast<std::size_t>(buffer)];
        // Samples beyond the capacity are dropped: 1000 samples in a buffer of 800 keep the first
        // 800. The data is copied, so the caller's memory is free once this returns.
        const std::size_t n = std::min(samples.size(), state_->capacities[static_cast<std::size_t>(buffer)]);
        data.assign(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n));
        state_->queued.push_back(buffer);
    }
    // Called after the lock is released, because scheduleHead() takes the same mutex.
    scheduleHead();
    return 0;
}

int OutputQueue::start() {
    // Taken before anything changes, so a start that fails leaves the queue as it was.
    if (OutputSink::takeStartFailure()) {
        return kStatusCannotStart;
    }
    std::unique_ptr<AudioStream> opened;
    if (const auto device = OutputSink::device()) {
        std::lock_guard lock(state_->mutex);
        // A stream is opened once and then kept over pauses and stops, so a restart uses the same
        // one.
        if (!state_->stream && !state_->disposed) {
            opened = device->openStream(sampleRate_);
        }
    }
    bool wasRunning = false;
    {
        std::lock_guard lock(state_->mutex);
        // Checked again because the lock was free in between, and a dispose may have come first.
        if (state_->disposed) {
            return kStatusDisposed;
        }
        if (opened) {
            state_->stream = std::move(opened);
        }
        if (state_->stream && state_->paused) {
            state_->stream->setPaused(false);
        }
        // Resuming counts as a change, so the listener hears true again after a pause, although
        // pause() itself tells it nothing. Starting a queue that is already playing is silent.
        wasRunning = state_->running && !state_->paused;
        state_->paused = false;
        // Starting again calls off a stop that was waiting for the queue to drain.
        state_->stopWhenDrained = false;
        state_->running = true;
    }
    if (!wasRunning) {
        setRunning(true);
    }
    scheduleHead();
    return 0;
}

int OutputQueue::pause() {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) {
        return kStatusDisposed;
    }
    if (state_->running && !state_->paused) {
        state_->paused = true;
        if (state_->stream) {
            state_->stream->setPaused(true);
        }
        if (state_->headPlaying) {
            // Saves what is left to play: a head of 0.5 s paused after 0.2 s keeps 0.3 s, which
            // becomes the delay when it resumes.
            state_->headRemaining -= base::Clock::currentMonotonic() - state_->headStarted;
            state_->headPlaying = false;
            // The end already scheduled for this head must not count any more.
            ++state_->generation;
        }
    }
    return 0;
}

int OutputQueue::stop(bool immediate) {
    bool stoppedNow = false;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->disposed) {
            return kStatusDisposed;
        }
        if (!state_->running) {
            return 0;
        }
        // With nothing left to play, a gentle stop is complete at once. Buffers dropped by an
        // immediate stop are not handed to the callback, so the owner has to reclaim them itself.
        if (immediate || state_->queued.empty()) {
            if (immediate && state_->stream) {
                state_->stream->clear();
            }
            state_->queued.clear();
            state_->headPlaying = false;
            state_->headRemaining = 0;
            ++state_->generation;
            state_->running = false;
            state_->paused = false;
            stoppedNow = true;
        } else {
            // The queue keeps running; finishHead() completes the stop after the last buffer.
            state_->stopWhenDrained = true;
        }
    }
    if (stoppedNow) {
        setRunning(false);
    }
    return 0;
}

// Drops the queued buffers without callbacks but leaves the running and paused flags alone, so a
// running queue starts the next buffer enqueued from its beginning.
int OutputQueue::flush() {
    std::lock_guard lock(state_->mutex);
    if (state_->disposed) {
        return kStatusDisposed;
    }
    state_->queued.clear();
    state_->headPlaying = false;
    state_->headRemaining = 0;
    ++state_->generation;
    if (state_->stream) {
        state_->stream->clear();
    }
    return 0;
}

void OutputQueue::dispose() {
    uint64_t frames = 0;
    uint64_t hash = 0;
    std::vector<int16_t> played;
    std::unique_ptr<AudioStream> stream;
    {
        std::lock_guard lock(state_->mutex);
        // The destructor calls this as well; the flag keeps a queue disposed earlier from being
        // logged twice.
        if (state_->disposed) {
            return;
        }
        state_->disposed = true;
        // Moved out so that the stream is destroyed after the lock is released.
        stream = std::move(state_->stream);
        state_->running = false;
        ++state_->generation;
        state_->queued.clear();
        frames = state_->framesPlayed;
        hash = state_->hash;
        played.swap(state_->played);
    }
    // Only finished buffers count, so a queue whose first buffer never ended leaves neither a log
    // line nor a file.
    if (frames == 0) {
        return;
    }
    char line[96];
    std::snprintf(line, sizeof line, "output %d Hz %llu frames %016llx", sampleRate_,
                  static_cast<unsigned long long>(frames), static_cast<unsigned long long>(hash));
    SinkState& s = sink();
    std::optional<std::filesystem::path> file;
    {
        std::lock_guard lock(s.mutex);
        if (s.wavFolder) {
            // Counted up before use, so files are named 1.wav, 2.wav and on, in the order the
            // queues are disposed.
            file = *s.wavFolder / (std::to_string(++s.fileNumber) + ".wav");
        }
    }
    s.log.append(line);
    if (file) {
        PcmAudio audio;
        audio.sampleRate = sampleRate_;
        audio.samples = std::move(played);
        Wav::writeFile(*file, audio);
    }
}

void OutputQueue::setVolume(float volume) {
    std::lock_guard lock(state_->mutex);
    // A buffer already written to the device keeps the volume it started with; the change is heard
    // from the next one.
    state_->volume = std::clamp(volume, 0.0f, 1.0f);
}

float OutputQueue::volume() const {
    std::lock_guard lock(state_->mutex);
    return state_->volume;
}

void OutputQueue::setRunningListener(RunningListener listener) {
    std::lock_guard lock(state_->mutex);
    state_->runningListener = std::move(listener);
}

bool OutputQueue::isRunning() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

bool OutputQueue::isPaused() const {
    std::lock_guard lock(state_->mutex);
    return state_->paused;
}

// Leaves sampleTime untouched when the queue is not running. The head's earlier part counts only
// while some of it remains, as headTotal still holds the old length between buffers.
int OutputQueue::currentSampleTime(double& sampleTime) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->running) {
        return kStatusNotRunning;
    }
    // What the head buffer played before a pause, and since it last started.
    double headPlayed = state_->headRemaining > 0 ? state_->headTotal - state_->headRemaining : 0;
    if (state_->headPlaying) {
        headPlayed += std::max(0.0, base::Clock::currentMonotonic() - state_->headStarted);
    }
    // At 8000 Hz with 4000 frames finished, a head paused after 0.2 s and resumed 0.1 s ago has
    // played 0.3 s: 4000 + 2400 = 6400.
    sampleTime = state_->sampleTime + headPlayed * sampleRate_;
    return 0;
}

AudioLevels OutputQueue::levels() const {
    std::lock_guard lock(state_->mutex);
    return state_->levels;
}

std::size_t OutputQueue::queuedBuffers() const {
    std::lock_guard lock(state_->mutex);
    return state_->queued.size();
}

void OutputQueue::scheduleHead() {
    uint64_t generation = 0;
    double delay = 0;
    {
        std::lock_guard lock(state_->mutex);
        // These tests let callers call this after any change. The one on headPlaying keeps a
        // second enqueue() from starting the same head again.
        if (state_->disposed || !state_->running || state_->paused || state_->headPlaying || state_->queued.empty()) {
            return;
        }
        const auto& head = state_->buffers[static_cast<std::size_t>(state_->queued.front())];
        // True for a fresh head only. A resumed one keeps its remaining time and is not written to
        // the device again, which would repeat its beginning.
        if (state_->headRemaining <= 0) {
            state_->headTotal = static_cast<double>(head.size()) / sampleRate_;
            state_->headRemaining = state_->headTotal;
            // The speakers get the buffer as it starts; the clock keeps the pace.
            if (state_->stream) {
                if (state_->volume >= 1) {
                    state_->stream->write(head);
                } else {
                    std::vector<int16_t> quieter(head.size());
                    std::transform(head.begin(), head.end(), quieter.begin(), [&](int16_t sample) {
                        // Volume is below 1 here, so the rounded product still fits in 16 bits.
                        return static_cast<int16_t>(std::lround(sample * state_->volume));
                    });
                    state_->stream->write(quieter);
                }
            }
        }
        state_->headPlaying = true;
        state_->headStarted = base::Clock::currentMonotonic();
        // The new number belongs to this stretch of the head alone, and the task below carries it.
        generation = ++state_->generation;
        delay = state_->headRemaining;
    }
    // Scheduled from whichever thread queued or finished a buffer; the end runs on the callback thread.
    dispatch(
        [weak = weak_from_this(), generation] {
            // Held weakly, so a waiting task does not keep a released queue alive.
            if (const auto self = weak.lock()) {
                self->finishHead(generation);
            }
        },
        OutputSink::paced() ? delay : 0);
}

void OutputQueue::finishHead(uint64_t generation) {
    int buffer = -1;
    bool stopped = false;
    BufferCallback callback;
    bool keepPlayed = false;
    {
        // Read before the queue's mutex is taken, so the sink's and the queue's locks are not held
        // together.
        std::lock_guard lock(sink().mutex);
        keepPlayed = sink().wavFolder.has_value();
    }
    {
        std::lock_guard lock(state_->mutex);
        // A late task ends here: the head it was meant for was paused, dropped or started anew.
        if (generation != state_->generation || !state_->headPlaying || state_->queued.empty()) {
            return;
        }
        buffer = state_->queued.front();
        state_->queued.pop_front();
        state_->headPlaying = false;
        // Marks the next buffer as a fresh head for scheduleHead().
        state_->headRemaining = 0;
        const auto& data = state_->buffers[static_cast<std::size_t>(buffer)];
        state_->sampleTime += static_cast<double>(data.size());
        state_->framesPlayed += data.size();
        state_->hash = pcmHash(data, state_->hash);
        state_->levels = AudioLevels::of(data, state_->volume);
        if (keepPlayed) {
            state_->played.insert(state_->played.end(), data.begin(), data.end());
        }
        if (state_->stopWhenDrained && state_->queued.empty()) {
            state_->running = false;
            state_->stopWhenDrained = false;
            stopped = true;
        }
        // Copied so that it can run without the lock; the callback usually enqueues the buffer
        // again, which locks the mutex.
        callback = state_->callback;
    }
    if (callback) {
        callback(*this, buffer);
    }
    if (stopped) {
        setRunning(false);
    }
    // If the callback enqueued a buffer, the head is already playing and this does nothing. It is
    // needed when other buffers were waiting and the callback added none.
    scheduleHead();
}

// Sends work to the thread chosen at creation. Even without a delay the task is handed over, not
// called here, so callbacks do not run inside the caller's enqueue() or start().
void OutputQueue::dispatch(std::function<void()> task, double delay) {
    if (thread_ == CallbackThread::OwnThread) {
        if (delay > 0) {
            state_->ownThread.after(delay, std::move(task));
        } else {
            state_->ownThread.async(std::move(task));
        }
    } else if (delay > 0) {
        base::RunLoop::main().performAfterDelay(delay, std::move(task), base::RunLoopMode::Common);
    } else {
        base::RunLoop::main().post(std::move(task));
    }
}

// Only tells the listener; callers have already changed the running flag. The value passed is the
// change being reported, which may no longer be the current state when the task runs.
void OutputQueue::setRunning(bool running) {
    dispatch(
        [weak = weak_from_this(), running] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            RunningListener listener;
            {
                std::lock_guard lock(self->state_->mutex);
                // A listener hears nothing once the queue is disposed, even if the notice was sent
                // before. It is looked up only now, so one set in the meantime is the one called.
                if (self->state_->disposed) {
                    return;
                }
                listener = self->state_->runningListener;
            }
            if (listener) {
                listener(*self, running);
            }
        },
        0);
}

} // namespace media
