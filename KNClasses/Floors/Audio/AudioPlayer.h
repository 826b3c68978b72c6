#pragma once
// The file player: plays one local voice file at a time. Formats the system plays (MP3, WAV and the like) go
// to the platform's player; the others are decoded by the registered decoder for their extension (Speex in
// Ogg) and played by a subclass's output queue (AudioQueuePlayer).
//
// Main thread only. Not for: streams (AudioStreamer).

#include "KNClasses/Floors/Audio/AudioCoder.h"
#include "KNClasses/Floors/Audio/AudioError.h"

#include "platform/base/SequenceChecker.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace media {
class FilePlayer;
}

class AudioPlayer;

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player) { (void)player; }
    virtual void audioPlayerDidOccurError(AudioPlayer& player, const base::Status& error) {
        (void)player;
        (void)error;
    }
};

class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    static constexpr std::string_view kNoDecoderMessage = "播放音频文件失败,未查找到对应解码器";
    static constexpr std::string_view kDecoderSetupMessage = "音频解码器初始化失败";

    AudioPlayer();
    virtual ~AudioPlayer();

    void registerAudioDecoder(std::unique_ptr<AudioDecoder> decoder);
    // Stops what plays; keeps the file when it exists. False (and no file kept) otherwise.
    bool prepareWithContentsOfURL(const std::filesystem::path& file);
    // Plays the prepared file, or resumes a paused one. A failure that names no other cause reads as no decoder.
    AudioResult<> playWithError();
    void pause();
    void stop();

    void setVolume(float volume);
    float volume() const { return volume_; }
    // The platform player's position and length; 0 for decoded files.
    double getPlayedTime() const;
    double getPlayingTotalTimeLen() const;
    virtual float averagePower() const { return 0; }
    virtual float peakPower() const { return 0; }

    static bool canProcessedBySystemPlayer(std::string_view extension);
    AudioDecoder* decoderCanProcessAudioFile(std::string_view extension) const;

    bool playing() const { return playing_; }
    bool paused() const { return paused_; }
    double duration() const { return duration_; }
    double currentTime() const { return 0; }
    const std::optional<std::filesystem::path>& url() const { return url_; }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    virtual AudioResult<> onPlayWithError() { return base::fail(noDecoder()); }
    virtual void onPause() {}
    virtual void onStop() {}
    virtual void onVolumeChanged() {}

    AudioDecoder* currentDecoder() const { return currentDecoder_; }
    // A decoded file played to its end (or could not go on): the decoder is finished and the delegate told.
    void finishDecodedPlayback();
    void reportError(const base::Status& error);
    static base::Status noDecoder() { return AudioError::player(1, kNoDecoderMessage); }

private:
    void systemPlayerFinished();

    std::vector<std::unique_ptr<AudioDecoder>> decoders_;
    AudioDecoder* currentDecoder_ = nullptr;
    std::shared_ptr<media::FilePlayer> systemPlayer_;
    bool playing_ = false;
    bool paused_ = false;
    double duration_ = 0;
    float volume_ = 1;
    std::optional<std::filesystem::path> url_;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    base::SequenceChecker sequence_;
};
