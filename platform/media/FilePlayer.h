#pragma once
// The platform's audio player for whole files the system can decode: MP3 (libmpg123) and WAV. The file is
// decoded when the player is made and played through an output queue on the main run loop, so its time runs
// on base::Clock. Other formats, and files that hold no audio, fail at creation.
//
// Main thread only.

#include "platform/base/Status.h"
#include "platform/base/SequenceChecker.h"
#include "platform/media/OutputQueue.h"
#include "platform/media/Wav.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace media {

class FilePlayer : public std::enable_shared_from_this<FilePlayer> {
public:
    static constexpr std::string_view kErrorDomain = "OSStatus";

    // The reason when the file cannot be played.
    static base::Result<std::shared_ptr<FilePlayer>> create(const std::filesystem::path& file);
    ~FilePlayer();

    bool prepareToPlay();
    bool play();
    void pause();
    void stop();
    bool isPlaying() const { return playing_; }
    double duration() const;
    double currentTime() const;
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Called on the main thread when the file has played to its end.
    std::function<void(bool successfully)> onFinish;

private:
    FilePlayer() = default;
    void fillBuffer(int buffer);

    PcmAudio audio_;
    std::shared_ptr<OutputQueue> queue_;
    std::size_t position_ = 0; // next sample to enqueue
    std::size_t played_ = 0;   // samples played
    std::size_t inFlight_ = 0; // buffers queued
    bool playing_ = false;
    float volume_ = 1;
    base::SequenceChecker sequence_;
};

} // namespace media
