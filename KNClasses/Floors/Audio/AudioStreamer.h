#pragma once
// Plays one MP3 from an HTTP or HTTPS URL while it downloads, and keeps every byte in the voice file cache: in
// the download folder while the stream runs, moved to the voice folder under the URL when it is complete.
//
// Its streaming work runs on a serial queue of its own: the network's chunks (delivered on the main run loop)
// are handed there, cut into reads of at most 2048 bytes, written to the cache file and parsed into packets
// that fill a ring of 4 buffers of an output queue; the queue starts once 3 buffers wait (or at the end of
// the stream) and pauses into buffering when it runs dry. The output queue calls back on its own thread.
// Every state change is announced to the delegate on the main thread. Errors are of domain "AudioStreamer".
//
// start, pause, stop and the queries: main thread.

#include "KNClasses/Floors/Audio/AudioError.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/QueueIdle.h"
#include "platform/base/SequenceChecker.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace media {
class Mp3PacketDecoder;
class Mp3StreamParser;
class OutputQueue;
struct PacketDescription;
} // namespace media
namespace net {
class UrlConnection;
struct UrlResponse;
} // namespace net

class AudioStreamer;

class AudioStreamPlayerDelegate {
public:
    virtual ~AudioStreamPlayerDelegate() = default;
    virtual void AudioStreamPlayerStartPlaying(AudioStreamer& streamer) { (void)streamer; }
    virtual void audioStreamPlayerBuffingData(AudioStreamer& streamer) { (void)streamer; }
    virtual void audioStreamPlayerReallyPlaying(AudioStreamer& streamer) { (void)streamer; }
    virtual void audioStreamPlayerDidFinishPlaying(AudioStreamer& streamer) { (void)streamer; }
    virtual void audioStreamPlayerDidOccurError(AudioStreamer& streamer, const base::Status& error) {
        (void)streamer;
        (void)error;
    }
};

class AudioStreamer : public std::enable_shared_from_this<AudioStreamer> {
public:
    enum State : int32_t {
        Initialized = 0,
        StartingFileThread = 1,
        WaitingForData = 2,
        FlushingEof = 3,
        WaitingForQueueToStart = 4,
        Playing = 5,
        Buffering = 6,
        Paused = 7,
        Stopping = 8,
        Stopped = 9,
    };
    enum StopReason : int32_t {
        NoStop = 0,
        StoppingEof = 1,
        StoppingUserAction = 2,
        StoppingError = 3,
        StoppingTemporarily = 4
    };
    enum ErrorCode : int32_t {
        NoError = 0,
        NetworkConnectionFailed = 7,
        FileStreamGetPropertyFailed = 2,
        FileStreamParseBytesFailed = 4,
        FileStreamOpenFailed = 5,
        FileStreamCloseFailed = 6,
        AudioQueueCreationFailed = 8,
        AudioQueueBufferAllocationFailed = 9,
        AudioQueueEnqueueFailed = 10,
        AudioQueueAddListenerFailed = 11,
        AudioQueueStartFailed = 13,
        AudioQueuePauseFailed = 14,
        AudioQueueBufferMismatch = 15,
        AudioQueueDisposeFailed = 16,
        AudioQueueStopFailed = 17,
        AudioQueueFlushFailed = 18,
        GetAudioTimeFailed = 20,
        AudioBufferTooSmall = 21,
        NotAudio = 1,
    };

    static constexpr std::size_t kBufferCount = 4;
    static constexpr std::size_t kBuffersToStart = 3;
    static constexpr std::size_t kDefaultBufferSize = 2048;
    static constexpr std::size_t kMaxPacketDescs = 512;
    static constexpr std::size_t kReadSize = 2048;

    // With a URL the download folder is emptied and the URL's empty file made there; without one the streamer
    // stays idle.
    static std::shared_ptr<AudioStreamer> create(std::optional<std::string> url);
    ~AudioStreamer();

    void start();
    void pause();
    // Returns once the streaming work has cleaned up, or after 1.1 s.
    void stop();
    void seekToTime(double seconds);

    bool isPlaying() const;
    bool isPaused() const;
    bool isWaiting() const;
    bool isIdle() const;
    bool isFinishing() const;
    int32_t state() const;
    int32_t stopReason() const;
    int32_t errorCode() const;
    double progress();
    double calculatedBitRate() const;
    double duration() const;
    std::string currentTime();
    std::string totalTime();
    const std::optional<std::string>& url() const { return url_; }
    std::map<std::string, std::string> httpHeaders() const;

    void setDelegate(std::weak_ptr<AudioStreamPlayerDelegate> delegate);

    // 'MPG3' for "mp3", ... 'adts' for anything else.
    static uint32_t hintForFileExtension(std::string_view extension);
    static std::optional<std::string> stringForErrorCode(int32_t code) {
        (void)code;
        return std::nullopt;
    }

private:
    explicit AudioStreamer(std::optional<std::string> url);

    // Streaming queue.
    void openReadStream();
    void handleResponse(const net::UrlResponse& response);
    void handleBytes(std::vector<uint8_t> bytes);
    void handleEnd();
    void handlePackets(std::span<const uint8_t> bytes, std::span<const media::PacketDescription> packets);
    bool createQueue();
    void enqueueBuffer();
    void cleanUp();
    void performSeek();
    // Output queue's thread.
    void bufferPlayed(int buffer);
    void runningChanged(bool running);

    void setState(int32_t state);         // under mutex_
    void failWithErrorCode(int32_t code); // takes mutex_
    void failLocked(int32_t code);        // under mutex_
    void announce();
    void closeFile();
    bool finishingLocked() const;
    void closeReadStream();
    void postCleanUp();
    void wakeBufferWait();
    bool bufferWaitOverLocked(uint32_t buffer) const; // under queueBuffersMutex_
    void endBufferWaitLocked();                       // under queueBuffersMutex_

    std::optional<std::string> url_;
    base::DispatchQueue streamQueue_;
    std::weak_ptr<AudioStreamPlayerDelegate> delegate_;

    mutable std::mutex mutex_; // the object lock
    // Written under mutex_; read without it by the wait for a free buffer.
    std::atomic<int32_t> state_ = Initialized;
    std::atomic<int32_t> stopReason_ = NoStop;
    int32_t errorCode_ = NoError;
    bool discontinuous_ = false;
    std::map<std::string, std::string> httpHeaders_;
    bool headersSeen_ = false;
    std::string fileExtension_;
    std::shared_ptr<net::UrlConnection> stream_; // main thread
    std::atomic<bool> readStreamOpen_ = false;
    std::optional<int64_t> contentLength_;
    std::optional<std::string> contentType_;
    std::unique_ptr<media::Mp3StreamParser> parser_;
    std::unique_ptr<media::Mp3PacketDecoder> decoder_;
    std::shared_ptr<media::OutputQueue> audioQueue_;
    std::vector<uint8_t> buffers_[kBufferCount];
    std::vector<media::PacketDescription> packetDescs_;
    uint32_t fillBufferIndex_ = 0;
    uint32_t packetBufferSize_ = 0;
    uint32_t bytesFilled_ = 0;
    uint32_t packetsFilled_ = 0;
    uint32_t bitRate_ = 0;
    int64_t dataOffset_ = 0;
    int64_t fileLength_ = 0;
    int64_t seekByteOffset_ = 0;
    uint64_t processedPacketsCount_ = 0;
    uint64_t processedPacketsSizeTotal_ = 0;
    double seekTime_ = 0;
    bool seekWasRequested_ = false;
    double requestedSeekTime_ = 0;
    double sampleRate_ = 0;
    double packetDuration_ = 0;
    double lastProgress_ = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fileHandle_{nullptr, &std::fclose};
    // Bumped when the read stream is replaced, so late chunks are dropped.
    std::atomic<uint64_t> generation_ = 0;

    std::mutex queueBuffersMutex_;
    std::condition_variable queueBufferReadyCondition_;
    bool inuse_[kBufferCount] = {};
    int32_t buffersUsed_ = 0;
    // The stream queue's wait for a free buffer, while it waits, and the buffer it waits for.
    base::WaitingOnClock* bufferWait_ = nullptr;
    uint32_t bufferWaitIndex_ = 0;
    std::condition_variable idleCondition_; // with mutex_: the state went back to 0
    base::SequenceChecker sequence_;
};
