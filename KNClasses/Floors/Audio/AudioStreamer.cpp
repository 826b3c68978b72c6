/*
 * Plays a remote MP3 while it downloads, saving the bytes to a cache file on the way. The
 * connection lives on the main thread and passes its events to a serial stream queue, where bytes
 * are parsed into packets, gathered in a ring of buffers, decoded and given to the output queue.
 * That queue's own thread reports played buffers, which frees the stream queue to fill the next
 * one. mutex_ guards the shared state and is taken before queueBuffersMutex_ wherever both are
 * held. A run ends in cleanUp(), which brings the state back to Initialized.
 */
#include "KNClasses/Floors/Audio/AudioStreamer.h"

#include "KNClasses/Floors/Audio/AudioFileNames.h"
#include "KNClasses/Floors/Audio/KVFileDataCache.h"

#include "platform/base/Log.h"
#include "platform/base/QueueIdle.h"
#include "platform/media/Mp3.h"
#include "platform/media/OutputQueue.h"
#include "platform/net/UrlConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Packs four characters with the first in the highest byte, so "MPG3" becomes 0x4D504733. The
// array has five elements because the literal carries its terminating zero.
constexpr uint32_t fourCc(const char (&c)[5]) {
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 | static_cast<uint32_t>(c[2]) << 8 |
           static_cast<uint32_t>(c[3]);
}

// The largest 32-bit value marks a bit rate the parser could not give; the length and seek
// calculations test for it before they divide.
constexpr uint32_t kUnknownBitRate = 4294967295u;

// The path of a URL, without query or fragment.
std::string urlPath(const std::string& url) {
    // Without "://" the whole string counts as the path, so "a/b.mp3?x=1" gives "a/b.mp3". With a
    // scheme, the host is skipped up to its first slash, and a URL that has no such slash gives an
    // empty path.
    std::size_t start = url.find("://");
    start = start == std::string::npos ? 0 : url.find('/', start + 3);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string timeText(double seconds, bool left) {
    // Fractions are cut and negative times become zero: 125.9 gives "2:05", or "-2:05" for time
    // left.
    const int total = std::max(0, static_cast<int>(seconds));
    char text[32];
    std::snprintf(text, sizeof text, left ? "-%d:%02d" : "%d:%02d", total / 60, total % 60);
    return text;
}

} // namespace

std::shared_ptr<AudioStreamer> AudioStreamer::create(std::optional<std::string> url) {
    return std::shared_ptr<AudioStreamer>(new AudioStreamer(std::move(url)));
}

AudioStreamer::AudioStreamer(std::optional<std::string> url)
    : url_(std::move(url)), streamQueue_(base::DispatchQueue::createSerial("AudioStreamer")) {
    // Without a URL no cache file is opened, and start() later returns without leaving
    // Initialized.
    if (!url_) {
        return;
    }
    base::log(base::LogLevel::Debug, "audio streamer initwithurl " + *url_);
    auto cache = KVFileDataCache::sharedInstance();
    cache->clearDisk(KVFileDataCache::kDownloadVoices);
    const auto path = cache->cachePathForKey(*url_, KVFileDataCache::kDownloadVoices);
    // If the file cannot be opened the handle stays null; handleBytes() then skips the saving and
    // playback goes on.
    fileHandle_.reset(std::fopen(path.c_str(), "wb"));
}

AudioStreamer::~AudioStreamer() {
    // The streaming work holds a reference while it runs, so nothing is left to wait for here.
    if (stream_) {
        stream_->cancel();
    }
    if (audioQueue_) {
        audioQueue_->dispose();
    }
    base::log(base::LogLevel::Debug, "audio streamer dealloc file close!");
}

uint32_t AudioStreamer::hintForFileExtension(std::string_view extension) {
    const std::string ext = AudioFileNames::lowercase(extension);
    if (ext == "mp3") {
        return fourCc("MPG3");
    }
    if (ext == "wav") {
        return fourCc("WAVE");
    }
    if (ext == "aifc") {
        return fourCc("AIFC");
    }
    if (ext == "aiff") {
        return fourCc("AIFF");
    }
    if (ext == "m4a") {
        return fourCc("m4af");
    }
    if (ext == "mp4") {
        return fourCc("mp4f");
    }
    if (ext == "caf") {
        return fourCc("caff");
    }
    // Any other extension, an empty one included, lands here. handleBytes() goes on only with the
    // MP3 hint, so this value ends in FileStreamOpenFailed.
    return fourCc("adts");
}

void AudioStreamer::setDelegate(std::weak_ptr<AudioStreamPlayerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

// --- Main thread

void AudioStreamer::start() {
    sequence_.check();
    std::unique_lock lock(mutex_);
    if (state_ == Initialized) {
        if (!url_) {
            return;
        }
        // The state leaves Initialized under the lock, so a second start() does not open another
        // connection. The lock is then released because openReadStream() takes it itself.
        setState(StartingFileThread);
        lock.unlock();
        openReadStream();
    } else if (state_ == Paused) {
        lock.unlock();
        // pause() works as a toggle, so calling it in the Paused state resumes the queue.
        pause();
    }
}

void AudioStreamer::pause() {
    sequence_.check();
    std::lock_guard lock(mutex_);
    if (state_ == Playing) {
        if (audioQueue_->pause() != 0) {
            failLocked(AudioQueuePauseFailed);
            return;
        }
        setState(Paused);
    } else if (state_ == Paused) {
        if (audioQueue_->start() != 0) {
            failLocked(AudioQueueStartFailed);
            return;
        }
        setState(Playing);
    }
}

void AudioStreamer::stop() {
    sequence_.check();
    {
        std::lock_guard lock(mutex_);
        // Closing the stream first raises the generation, so network events already posted to the
        // stream queue are dropped when their turn comes.
        closeReadStream();
        const int32_t s = state_;
        if (audioQueue_ && (s == WaitingForQueueToStart || s == Playing || s == Buffering || s == Paused)) {
            stopReason_ = StoppingUserAction;
            // With a live queue the state only goes to Stopping; runningChanged() moves it on to
            // Stopped and posts the clean-up once the queue reports that it no longer runs.
            setState(Stopping);
            if (audioQueue_->stop(true) != 0) {
                failLocked(AudioQueueStopFailed);
                return;
            }
        } else if (s != Initialized) {
            // No queue is left to report back here, for instance while waiting for the first data,
            // so Stopped is set and the clean-up posted directly.
            stopReason_ = StoppingUserAction;
            setState(Stopped);
            postCleanUp();
        }
        seekWasRequested_ = false;
    }
    // The stream queue may be asleep in enqueueBuffer(). cleanUp() is posted to that same serial
    // queue, so it cannot run until this ends the wait.
    wakeBufferWait();
    std::unique_lock lock(mutex_);
    // Waiting releases mutex_, which lets cleanUp() take it and reset the state. After 1100 ms the
    // call returns even if the streamer is not idle yet.
    idleCondition_.wait_for(lock, std::chrono::milliseconds(1100), [this] { return state_ == Initialized; });
}

void AudioStreamer::seekToTime(double seconds) {
    sequence_.check();
    {
        std::lock_guard lock(mutex_);
        seekWasRequested_ = true;
        requestedSeekTime_ = seconds;
    }
    // Seeks in quick succession collapse into one: the first performSeek() to run takes the latest
    // time and clears the flag, and the others find nothing to do.
    streamQueue_.async([self = shared_from_this()] { self->performSeek(); });
}

bool AudioStreamer::isPlaying() const {
    return state_ == Playing;
}

bool AudioStreamer::isPaused() const {
    return state_ == Paused;
}

bool AudioStreamer::isIdle() const {
    return state_ == Initialized;
}

bool AudioStreamer::isWaiting() const {
    std::lock_guard lock(mutex_);
    const int32_t s = state_;
    return finishingLocked() || s == StartingFileThread || s == WaitingForData || s == WaitingForQueueToStart ||
           s == Buffering;
}

bool AudioStreamer::isFinishing() const {
    std::lock_guard lock(mutex_);
    return finishingLocked();
}

bool AudioStreamer::finishingLocked() const {
    const int32_t s = state_;
    // An error counts as finishing until cleanUp() has restored Initialized. A stop made for a
    // seek does not count, so the stream can be reopened and go on.
    return (errorCode_ != NoError && s != Initialized) ||
           ((s == Stopping || s == Stopped) && stopReason_ != StoppingTemporarily);
}

int32_t AudioStreamer::state() const {
    return state_;
}

int32_t AudioStreamer::stopReason() const {
    return stopReason_;
}

int32_t AudioStreamer::errorCode() const {
    std::lock_guard lock(mutex_);
    return errorCode_;
}

std::map<std::string, std::string> AudioStreamer::httpHeaders() const {
    std::lock_guard lock(mutex_);
    return httpHeaders_;
}

double AudioStreamer::progress() {
    std::lock_guard lock(mutex_);
    const int32_t s = state_;
    if (sampleRate_ <= 0 || !audioQueue_ || (s != Playing && s != Buffering && s != Paused && s != Stopping)) {
        // Without a readable queue the last known time is returned, so a displayed time does not
        // fall back to zero between states.
        return lastProgress_;
    }
    double sampleTime = 0;
    if (audioQueue_->currentSampleTime(sampleTime) != 0) {
        return lastProgress_;
    }
    // The queue's sample time is added to the time of the last seek: after a seek to 30 s, 88200
    // samples at 44100 Hz give 32 s.
    lastProgress_ = std::max(0.0, seekTime_ + sampleTime / sampleRate_);
    return lastProgress_;
}

double AudioStreamer::calculatedBitRate() const {
    std::lock_guard lock(mutex_);
    if (packetDuration_ > 0 && processedPacketsCount_ > 50) {
        // The average is used only from the 51st packet on. With 51 packets of 21330 bytes in all
        // it is 418 bytes; at 1152 / 44100 s per packet that makes about 128013 bits per second.
        const double averagePacketBytes =
            static_cast<double>(processedPacketsSizeTotal_ / processedPacketsCount_); // whole bytes
        return 8.0 * averagePacketBytes / packetDuration_;
    }
    return bitRate_;
}

double AudioStreamer::duration() const {
    // Fetched before the lock below, because calculatedBitRate() locks mutex_ itself.
    const double bitRate = calculatedBitRate();
    std::lock_guard lock(mutex_);
    if (bitRate <= 0 || bitRate_ == kUnknownBitRate || fileLength_ <= 0) {
        return 0;
    }
    // Audio bytes divided by bytes per second: 1600000 bytes after dataOffset_ at 128000 bits per
    // second last 100 s.
    return static_cast<double>(fileLength_ - dataOffset_) / (bitRate / 8);
}

std::string AudioStreamer::currentTime() {
    return timeText(progress(), false);
}

std::string AudioStreamer::totalTime() {
    // Gives the time that is left, not the whole length: 100 s with 40 s played reads "-1:00".
    return timeText(duration() - progress(), true);
}

void AudioStreamer::openReadStream() {
    // stream_ is created and started on the main thread, so a call from performSeek() on the
    // stream queue is posted over. The posted task holds a reference to keep the streamer alive
    // until then.
    if (!base::mainQueue().isCurrent()) {
        base::mainQueue().async([self = shared_from_this()] { self->openReadStream(); });
        return;
    }
    net::UrlRequest request;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (finishingLocked() && stopReason_ != StoppingTemporarily) {
            return;
        }
        request.url = *url_;
        // Only a reopening after a seek asks for a range; the first request finds fileLength_
        // still 0 and fetches the whole file.
        if (fileLength_ > 0 && seekByteOffset_ > 0) {
            request.headers.emplace_back("Range", "bytes=" + std::to_string(seekByteOffset_) + "-" +
                                                      std::to_string(fileLength_));
            discontinuous_ = true;
        }
        // Each connection gets its own number. A callback carries the number it was made with, and
        // its work is dropped if the number has changed since.
        generation = ++generation_;
        headersSeen_ = false;
        readStreamOpen_ = true;
        setState(WaitingForData);
    }
    std::weak_ptr<AudioStreamer> weak = weak_from_this();
    auto onQueue = [weak, generation](auto task) {
        return [weak, generation, task](auto&&... args) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->streamQueue_.async(
                [self, generation, call = std::bind_front(task, std::forward<decltype(args)>(args)...)]() mutable {
                    // Checked when the task runs rather than when it is posted, since a seek or
                    // stop may have closed the connection in between.
                    if (self->generation_ == generation) {
                        call(*self);
                    }
                });
        };
    };
    stream_ = net::UrlConnection::create(
        request,
        {.response = onQueue([](net::UrlResponse response, AudioStreamer& self) { self.handleResponse(response); }),
         .data =
             [weak, generation](std::span<const uint8_t> chunk) {
                 if (auto self = weak.lock()) {
                     // The chunk is copied into a vector because the span is only a view, while
                     // the task runs later on another queue.
                     self->streamQueue_.async(
                         [self, generation, bytes = std::vector<uint8_t>(chunk.begin(), chunk.end())]() mutable {
                             if (self->generation_ == generation) {
                                 self->handleBytes(std::move(bytes));
                             }
                         });
                 }
             },
         .finish = onQueue([](AudioStreamer& self) { self.handleEnd(); }),
         .failure = onQueue([](net::Error, AudioStreamer& self) { self.failWithErrorCode(NetworkConnectionFailed); })});
    stream_->start(base::RunLoopMode::Common);
}

void AudioStreamer::closeReadStream() {
    readStreamOpen_ = false;
    // Raised before the connection is cancelled, so events that were already delivered and queued
    // no longer count.
    ++generation_;
    if (base::mainQueue().isCurrent()) {
        if (stream_) {
            stream_->cancel();
            stream_.reset();
        }
        return;
    }
    base::mainQueue().async([weak = weak_from_this()] {
        // By the time this runs a new connection may have been opened; readStreamOpen_ is then
        // true again and that connection must not be cancelled.
        if (auto self = weak.lock(); self && self->stream_ && !self->readStreamOpen_) {
            self->stream_->cancel();
            self->stream_.reset();
        }
    });
}

// --- Streaming queue

void AudioStreamer::handleResponse(const net::UrlResponse& response) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, value] : response.headers) {
        httpHeaders_[name] = value;
        if (AudioFileNames::lowercase(name) == "content-type") {
            contentType_ = value;
        }
    }
    // A negative length means that the server gave none, and is kept as empty so that it is not
    // taken for a file size.
    contentLength_ =
        response.expectedContentLength >= 0 ? std::optional<int64_t>(response.expectedContentLength) : std::nullopt;
}

void AudioStreamer::handleBytes(std::vector<uint8_t> bytes) {
    {
        std::lock_guard lock(mutex_);
        if (finishingLocked()) {
            return;
        }
        if (!headersSeen_) {
            headersSeen_ = true;
            if (contentType_ && AudioFileNames::lowercase(*contentType_).find("audio") == std::string::npos) {
                failLocked(NotAudio);
                return;
            }
            // The reply to a range request covers only the rest of the file, so the full length is
            // taken just from a request that began at byte 0.
            if (seekByteOffset_ == 0 && contentLength_) {
                fileLength_ = *contentLength_;
            }
        }
        if (!parser_) {
            if (fileExtension_.empty()) {
                fileExtension_ = AudioFileNames::extension(urlPath(*url_));
            }
            if (hintForFileExtension(fileExtension_) != fourCc("MPG3")) {
                failLocked(FileStreamOpenFailed);
                return;
            }
            std::weak_ptr<AudioStreamer> weak = weak_from_this();
            // The callbacks can use a plain this: the parser belongs to the streamer, and parse()
            // is called only from handleBytes(), whose task holds a reference.
            parser_ = std::make_unique<media::Mp3StreamParser>(media::Mp3StreamParser::Callbacks{
                .property =
                    [this](uint32_t property) {
                        std::lock_guard lock(mutex_);
                        if (property == fourCc("doff")) {
                            dataOffset_ = parser_->dataOffset().value_or(0);
                        } else if (property == fourCc("dfmt") && sampleRate_ <= 0) {
                            // Only the first format is taken. With 1152 frames per packet at 44100
                            // Hz, packetDuration_ becomes about 0.026 s.
                            if (const auto format = parser_->format()) {
                                sampleRate_ = format->sampleRate;
                                packetDuration_ = format->framesPerPacket / format->sampleRate;
                            }
                        } else if (property == fourCc("redy")) {
                            discontinuous_ = true;
                        }
                    },
                .packets =
                    [this](std::span<const uint8_t> data, std::span<const media::PacketDescription> packets) {
                        handlePackets(data, packets);
                    }});
            decoder_ = std::make_unique<media::Mp3PacketDecoder>();
        }
    }
    // Large chunks go through in pieces of kReadSize, and the lock is taken afresh for each, so a
    // stop or an error takes effect between two pieces.
    for (std::size_t at = 0; at < bytes.size(); at += kReadSize) {
        const std::span<const uint8_t> read(bytes.data() + at, std::min(kReadSize, bytes.size() - at));
        base::log(base::LogLevel::Debug, "audio streamer file byte, save it!");
        bool discontinuous = false;
        {
            std::lock_guard lock(mutex_);
            if (finishingLocked()) {
                return;
            }
            if (fileHandle_) {
                std::fwrite(read.data(), 1, read.size(), fileHandle_.get());
                std::fflush(fileHandle_.get());
            }
            // Tells the parser that these bytes do not follow on from the earlier ones. It matters
            // only after a seek, once packets have been handled; handlePackets() clears the flag
            // when packets come through again.
            discontinuous = discontinuous_ && seekByteOffset_ > 0 && processedPacketsCount_ > 0;
        }
        // The packets callback runs inside parse() and takes the lock itself.
        parser_->parse(read, discontinuous);
    }
}

void AudioStreamer::handlePackets(std::span<const uint8_t> bytes, std::span<const media::PacketDescription> packets) {
    std::unique_lock lock(mutex_);
    if (finishingLocked()) {
        return;
    }
    bitRate_ = parser_->bitRate().value_or(kUnknownBitRate);
    if (bitRate_ == 0) {
        bitRate_ = kUnknownBitRate;
    }
    discontinuous_ = false;
    if (!audioQueue_ && !createQueue()) {
        return;
    }
    for (const auto& packet : packets) {
        // The statistics behind calculatedBitRate() stop growing at 5000 packets, so the estimate
        // settles.
        if (processedPacketsCount_ < 5000) {
            processedPacketsSizeTotal_ += packet.byteSize;
            ++processedPacketsCount_;
        }
        if (finishingLocked()) {
            return;
        }
        if (packet.byteSize > packetBufferSize_) {
            failLocked(AudioBufferTooSmall);
            return;
        }
        if (packetBufferSize_ - bytesFilled_ < packet.byteSize) {
            // enqueueBuffer() takes mutex_ itself and may sleep until a buffer has played. Keeping
            // the lock would shut out the playback callback and stop(), which are what end that
            // sleep.
            lock.unlock();
            enqueueBuffer();
            lock.lock();
            // enqueueBuffer() can return without emptying the buffer, for example when the stream
            // was closed meanwhile. The room is checked again so that the copy stays within
            // packetBufferSize_.
            if (finishingLocked() || packetBufferSize_ - bytesFilled_ < packet.byteSize) {
                return;
            }
        }
        auto& buffer = buffers_[fillBufferIndex_];
        buffer.resize(bytesFilled_ + packet.byteSize);
        std::memcpy(buffer.data() + bytesFilled_, bytes.data() + packet.startOffset, packet.byteSize);
        // Records where the packet begins in this buffer, so it is taken before bytesFilled_ moves
        // on: packets of 418 and 417 bytes get offsets 0 and 418.
        packetDescs_.push_back({bytesFilled_, packet.variableFrames, packet.byteSize});
        bytesFilled_ += packet.byteSize;
        ++packetsFilled_;
        // Many small packets can use up the descriptions before the bytes run out, so the count
        // also sends the buffer off.
        if (packetsFilled_ >= kMaxPacketDescs) {
            lock.unlock();
            enqueueBuffer();
            lock.lock();
        }
    }
}

bool AudioStreamer::createQueue() {
    const auto format = parser_->format();
    // Called with mutex_ held. The format is read again here because the queue must be created at
    // the decoded rate.
    sampleRate_ = format ? format->sampleRate : sampleRate_;
    packetDuration_ = format && format->sampleRate > 0 ? format->framesPerPacket / format->sampleRate : 0;
    // The output queue calls these on its own thread, not the stream queue's: a played buffer must free the stream
    // queue while it waits for one, so it cannot be posted to that queue.
    std::weak_ptr<AudioStreamer> weak = weak_from_this();
    audioQueue_ =
        media::OutputQueue::create(static_cast<int>(sampleRate_), media::OutputQueue::CallbackThread::OwnThread,
                                   [weak](media::OutputQueue&, int buffer) {
                                       if (const auto self = weak.lock()) {
                                           self->bufferPlayed(buffer);
                                       }
                                   });
    if (!audioQueue_) {
        failLocked(AudioQueueCreationFailed);
        return false;
    }
    // The listener holds only a weak reference, like the buffer callback, so the queue does not
    // keep its owner alive.
    audioQueue_->setRunningListener([weak](media::OutputQueue&, bool running) {
        if (const auto self = weak.lock()) {
            self->runningChanged(running);
        }
    });
    packetBufferSize_ = parser_->packetSizeUpperBound();
    if (packetBufferSize_ == 0) {
        packetBufferSize_ = kDefaultBufferSize;
    }
    for (std::size_t i = 0; i < kBufferCount; ++i) {
        audioQueue_->allocateBuffer(static_cast<std::size_t>(sampleRate_) * 4);
        buffers_[i].reserve(packetBufferSize_);
    }
    return true;
}

void AudioStreamer::enqueueBuffer() {
    uint32_t next = 0;
    {
        std::lock_guard lock(mutex_);
        if (finishingLocked() || !readStreamOpen_ || !audioQueue_) {
            return;
        }
        {
            std::lock_guard buffersLock(queueBuffersMutex_);
            // Marked before the buffer is handed over: the queue may report it played at once on
            // its own thread, and that report clears the mark and lowers the count.
            inuse_[fillBufferIndex_] = true;
            ++buffersUsed_;
        }
        const auto pcm = decoder_->decode(std::span<const uint8_t>(buffers_[fillBufferIndex_].data(), bytesFilled_));
        if (audioQueue_->enqueue(static_cast<int>(fillBufferIndex_), pcm) != 0) {
            failLocked(AudioQueueEnqueueFailed);
            return;
        }
        const int32_t s = state_;
        int32_t used = 0;
        {
            std::lock_guard buffersLock(queueBuffersMutex_);
            used = buffersUsed_;
        }
        // Playback starts only when kBuffersToStart buffers are queued, which gives a cushion
        // against a slow network. FlushingEof skips this rule, since a very short voice may never
        // fill that many.
        const bool ready =
            (s == WaitingForData || s == Buffering || (s == Stopped && stopReason_ == StoppingTemporarily)) &&
            used >= static_cast<int32_t>(kBuffersToStart);
        if (ready || s == FlushingEof) {
            // In Buffering the queue was only paused, so starting it resumes playback and the
            // state can be set right away.
            if (s == Buffering) {
                if (audioQueue_->start() != 0) {
                    failLocked(AudioQueueStartFailed);
                    return;
                }
                setState(Playing);
            } else {
                // Set before start(), because runningChanged() turns only this state into Playing
                // when the queue reports that it runs.
                setState(WaitingForQueueToStart);
                if (audioQueue_->start() != 0) {
                    failLocked(AudioQueueStartFailed);
                    return;
                }
            }
        }
        // The buffers are used in a ring: after index kBufferCount - 1 comes 0 again. The next one
        // may still be playing, which is why its number is kept for the wait below.
        fillBufferIndex_ = (fillBufferIndex_ + 1) % kBufferCount;
        bytesFilled_ = 0;
        packetsFilled_ = 0;
        packetDescs_.clear();
        buffers_[fillBufferIndex_].clear();
        next = fillBufferIndex_;
    }
    // Waiting here blocks the stream queue and so holds back parsing until playback catches up.
    // mutex_ has been released by now, so other threads can still change the state.
    std::unique_lock buffersLock(queueBuffersMutex_);
    if (!bufferWaitOverLocked(next)) {
        // The buffer comes back once it has played, which takes time on base::Clock.
        base::WaitingOnClock waiting;
        bufferWait_ = &waiting;
        bufferWaitIndex_ = next;
        queueBufferReadyCondition_.wait(buffersLock, [this, next] { return bufferWaitOverLocked(next); });
        bufferWait_ = nullptr;
    }
}

bool AudioStreamer::bufferWaitOverLocked(uint32_t buffer) const {
    const int32_t s = state_;
    // A user stop or an error ends the wait early, but a seek does not: performSeek() runs on the
    // same serial queue and can begin only after the wait is over.
    return !inuse_[buffer] || ((s == Stopping || s == Stopped) && stopReason_ == StoppingUserAction) ||
           stopReason_ == StoppingError;
}

// Whoever ends the wait counts the waiting thread as busy before telling it, so that no look at the queues in
// between finds the stream idle while its next buffer is still to be filled.
void AudioStreamer::endBufferWaitLocked() {
    if (bufferWait_ && bufferWaitOverLocked(bufferWaitIndex_)) {
        bufferWait_->wake();
    }
}

void AudioStreamer::handleEnd() {
    base::log(base::LogLevel::Debug, "audio streamer file eof,file close and remove!");
    bool waiting = false;
    {
        std::lock_guard lock(mutex_);
        // The file is closed before it is handed to the cache below, so that buffered bytes are
        // written out first.
        closeFile();
        if (finishingLocked()) {
            return;
        }
        if (state_ == WaitingForData && bytesFilled_ == 0) {
            // Not one packet arrived: the download is no voice and stays out of the voice cache.
            failLocked(NetworkConnectionFailed);
            return;
        }
        waiting = bytesFilled_ > 0;
        if (waiting && state_ == WaitingForData) {
            // Lets enqueueBuffer() start playback with this last, partly filled buffer, however
            // few are queued.
            setState(FlushingEof);
        }
    }
    KVFileDataCache::sharedInstance()->removeCacheFile(*url_, KVFileDataCache::kDownloadVoices, *url_,
                                                       KCVoiceFileStore::kFeedVoices);
    if (waiting) {
        enqueueBuffer();
    }
    std::lock_guard lock(mutex_);
    // Looked at again because enqueueBuffer() ran without the lock and may have slept; a stop or
    // an error can have come in the meantime.
    if (finishingLocked()) {
        return;
    }
    if (audioQueue_) {
        // The queue was paused when it ran dry. No further data will come to restart it, so it is
        // started here to play what is left.
        if (state_ == Buffering && audioQueue_->start() != 0) {
            failLocked(AudioQueueFlushFailed);
            return;
        }
        stopReason_ = StoppingEof;
        setState(Stopping);
        if (audioQueue_->stop(false) != 0) {
            failLocked(AudioQueueFlushFailed);
        }
    } else {
        // No queue was ever made, so there is nothing to play out and no running report to wait
        // for.
        stopReason_ = StoppingEof;
        setState(Stopped);
        postCleanUp();
    }
}

void AudioStreamer::performSeek() {
    std::lock_guard lock(mutex_);
    if (!seekWasRequested_) {
        return;
    }
    seekWasRequested_ = false;
    if (bitRate_ == 0 || bitRate_ == kUnknownBitRate || fileLength_ <= 0 || finishingLocked()) {
        return;
    }
    const double total = static_cast<double>(fileLength_ - dataOffset_) / (bitRate_ / 8.0);
    if (total <= 0) {
        return;
    }
    // The byte position follows the share of the time: with 1600000 audio bytes lasting 100 s, 25
    // s lies 400000 bytes after dataOffset_.
    int64_t offset = dataOffset_ + static_cast<int64_t>((requestedSeekTime_ / total) * (fileLength_ - dataOffset_));
    // Keeps the start at least two packet buffers before the end, so that a seek to the very end
    // still has data to play.
    offset = std::min<int64_t>(offset, fileLength_ - 2 * static_cast<int64_t>(packetBufferSize_));
    seekTime_ = requestedSeekTime_;
    if (packetDuration_ > 0 && parser_) {
        bool exact = false;
        const auto packetOffset =
            parser_->byteOffsetForPacket(static_cast<int64_t>(requestedSeekTime_ / packetDuration_), exact);
        if (packetOffset && exact) {
            // The reading moves to the start of an exact packet, and the time moves with it: a
            // packet beginning 160 bytes earlier at 128000 bits per second takes 0.01 s off
            // seekTime_.
            seekTime_ -= static_cast<double>(offset - dataOffset_ - *packetOffset) * 8.0 / bitRate_;
            offset = *packetOffset + dataOffset_;
        }
    }
    seekByteOffset_ = std::max<int64_t>(0, offset);
    closeReadStream();
    // The reason is set before the queue stops. It keeps finishingLocked() false and keeps
    // runningChanged() from posting a clean-up, so the stream outlives this stop.
    stopReason_ = StoppingTemporarily;
    setState(Stopping);
    if (audioQueue_ && audioQueue_->stop(true) != 0) {
        failLocked(AudioQueueStopFailed);
        return;
    }
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    openReadStream();
}

// The wait for a free buffer looks at the state under the buffers' lock, not the object lock. Passing through
// that lock before the notice means a waiter that saw the old state is already asleep and so is woken; without
// it the notice can fall between its look and its sleep, and it sleeps until a buffer plays out on the clock.
void AudioStreamer::wakeBufferWait() {
    {
        const std::lock_guard buffersLock(queueBuffersMutex_);
        endBufferWaitLocked();
    }
    queueBufferReadyCondition_.notify_all();
}

void AudioStreamer::postCleanUp() {
    // The parser and decoder are used on the stream queue, so they are also released there; from
    // another thread this could happen in the middle of parse().
    streamQueue_.async([self = shared_from_this()] { self->cleanUp(); });
}

void AudioStreamer::cleanUp() {
    std::lock_guard lock(mutex_);
    // An error and the end of playback may each post a clean-up; the later one finds everything
    // released and leaves.
    if (state_ == Initialized && !audioQueue_ && !parser_) {
        return;
    }
    closeReadStream();
    parser_.reset();
    decoder_.reset();
    if (audioQueue_) {
        // The listener goes first, so that disposing of the queue reports no further change of
        // state.
        audioQueue_->setRunningListener(nullptr);
        audioQueue_->dispose();
        audioQueue_.reset();
    }
    httpHeaders_.clear();
    bytesFilled_ = 0;
    packetsFilled_ = 0;
    seekByteOffset_ = 0;
    packetBufferSize_ = 0;
    // stopReason_ is left as it is, because announce() needs it to tell an ended run from one that
    // never began.
    setState(Initialized);
    idleCondition_.notify_all();
}

// --- Output queue's thread

void AudioStreamer::bufferPlayed(int buffer) {
    bool known = buffer >= 0 && buffer < static_cast<int>(kBufferCount);
    int32_t used = 0;
    {
        // This lock is released before mutex_ is taken below. Holding it there would reverse the
        // order used in enqueueBuffer() and could deadlock.
        std::lock_guard buffersLock(queueBuffersMutex_);
        if (known) {
            inuse_[buffer] = false;
            --buffersUsed_;
        }
        used = buffersUsed_;
        endBufferWaitLocked();
    }
    queueBufferReadyCondition_.notify_all();
    std::lock_guard lock(mutex_);
    if (!known) {
        failLocked(AudioQueueBufferMismatch);
        return;
    }
    // Every queued buffer has played while more data is expected, so the queue pauses until
    // enqueueBuffer() has gathered enough to resume.
    if (used == 0 && state_ == Playing && audioQueue_) {
        if (audioQueue_->pause() != 0) {
            failLocked(AudioQueuePauseFailed);
            return;
        }
        setState(Buffering);
    }
}

void AudioStreamer::runningChanged(bool running) {
    std::lock_guard lock(mutex_);
    if (state_ == WaitingForQueueToStart && running) {
        setState(Playing);
    } else if (state_ == Stopping && !running) {
        setState(Stopped);
        // After a seek the stop was only temporary, and a clean-up would throw away the parser
        // that the reopened stream goes on using.
        if (stopReason_ != StoppingTemporarily) {
            postCleanUp();
        }
    }
}

// --- Under the object lock

void AudioStreamer::setState(int32_t state) {
    if (state_ == state) {
        return;
    }
    state_ = state;
    // The delegate is told later on the main thread, since mutex_ is held here and its methods may
    // call back in. announce() reads the state when it runs, so two quick changes can both be
    // reported as the second one.
    base::postWeak(base::mainQueue(), this, [](AudioStreamer& self) { self.announce(); });
}

void AudioStreamer::failWithErrorCode(int32_t code) {
    std::lock_guard lock(mutex_);
    failLocked(code);
}

void AudioStreamer::failLocked(int32_t code) {
    // Only the first error counts; failures that follow from it neither replace the code nor reach
    // the delegate.
    if (errorCode_ != NoError) {
        return;
    }
    errorCode_ = code;
    const int32_t s = state_;
    // Set before wakeBufferWait() below, because this reason is what allows a sleeping
    // enqueueBuffer() to give up its wait.
    stopReason_ = StoppingError;
    if (audioQueue_ && (s == Playing || s == Buffering || s == Paused)) {
        setState(Stopping);
        audioQueue_->stop(true);
    }
    base::log(base::LogLevel::Debug, "audio streamer fail with code! file close!");
    closeFile();
    closeReadStream();
    wakeBufferWait();
    base::mainQueue().async([weak = weak_from_this(), code] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        std::shared_ptr<AudioStreamPlayerDelegate> delegate;
        {
            std::lock_guard lock(self->mutex_);
            // The lock covers only the copying of the pointer and is released before the call, so
            // the delegate may use the streamer's methods.
            delegate = self->delegate_.lock();
        }
        if (delegate) {
            delegate->audioStreamPlayerDidOccurError(*self, AudioError::streamer(code));
        }
    });
    // Posted after the error notice, so the delegate hears of the error before the return to
    // Initialized is announced as the end of playback.
    postCleanUp();
}

void AudioStreamer::closeFile() {
    fileHandle_.reset();
}

// --- Main thread

void AudioStreamer::announce() {
    std::shared_ptr<AudioStreamPlayerDelegate> delegate;
    int32_t s = 0;
    int32_t reason = 0;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
        s = state_;
        reason = stopReason_;
    }
    if (!delegate) {
        return;
    }
    if (s == WaitingForData || s == Buffering) {
        // Initialized counts as finished only with a stop reason, whether the run ended by itself,
        // by the user or by an error.
        delegate->audioStreamPlayerBuffingData(*this);
    } else if (reason != NoStop && s == Initialized) {
        delegate->audioStreamPlayerDidFinishPlaying(*this);
    } else if (s == Paused) {
        return;
    } else if (s == Playing || s == Stopping) {
        // Stopping is reported like Playing, as the last buffers may still be sounding after the
        // download has ended.
        delegate->audioStreamPlayerReallyPlaying(*this);
        delegate->AudioStreamPlayerStartPlaying(*this);
    }
}
