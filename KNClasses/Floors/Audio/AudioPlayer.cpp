/*
 * Runs one playback at a time through either systemPlayer_ or currentDecoder_, chosen from the
 * extension when playback starts. A file is first prepared, then played; pause, stop and volume
 * look for a platform player and otherwise go to the virtual hooks a subclass fills in. playing_
 * and paused_ record the state, and the end of playback clears them before the delegate hears of
 * it.
 */
#include "KNClasses/Floors/Audio/AudioPlayer.h"

#include "KNClasses/Floors/Audio/AudioFileNames.h"

#include "platform/base/WeakCallback.h"
#include "platform/media/FilePlayer.h"

#include <algorithm>
#include <array>

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() = default;

// A null decoder is ignored. The list owns the decoders and currentDecoder_ merely points into it,
// so entries must stay while one is in use. When two share a format, the one registered first is
// chosen.
void AudioPlayer::registerAudioDecoder(std::unique_ptr<AudioDecoder> decoder) {
    sequence_.check();
    if (decoder) {
        decoders_.push_back(std::move(decoder));
    }
}

bool AudioPlayer::prepareWithContentsOfURL(const std::filesystem::path& file) {
    sequence_.check();
    if (playing_ || paused_) {
        stop();
    }
    // Dropped before the check, so after a failed prepare playWithError() has no earlier file to
    // start by mistake.
    url_.reset();
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        return false;
    }
    url_ = file;
    return true;
}

AudioResult<> AudioPlayer::playWithError() {
    sequence_.check();
    if (paused_) {
        AudioResult<> resumed;
        if (systemPlayer_) {
            if (!systemPlayer_->play()) {
                resumed = base::fail(noDecoder());
            }
        } else {
            // paused_ is still true here, which is how the hook can tell a resume from a fresh
            // start.
            resumed = onPlayWithError();
        }
        // A resume that failed leaves the player paused, so stop() still cleans up.
        if (resumed) {
            paused_ = false;
            playing_ = true;
        }
        return resumed;
    }
    if (!url_) {
        return base::fail(noDecoder());
    }
    const std::string ext = AudioFileNames::extension(*url_);
    if (canProcessedBySystemPlayer(ext)) {
        auto created = media::FilePlayer::create(*url_);
        if (!created) {
            const base::Status& failure = created.error();
            return base::fail(failure);
        }
        std::shared_ptr<media::FilePlayer> player = std::move(*created);
        player->setVolume(volume_);
        // Bound weakly, because this object owns the platform player and a strong capture would
        // keep both alive.
        player->onFinish = base::bindWeak(this, [](AudioPlayer& self, bool) { self.systemPlayerFinished(); });
        if (!player->prepareToPlay() || !player->play()) {
            return base::fail(noDecoder());
        }
        duration_ = player->duration();
        // Kept once playback has begun; on the failures above the local pointer alone held the
        // player, so it goes away with the return.
        systemPlayer_ = std::move(player);
        playing_ = true;
        paused_ = false;
        return {};
    }
    AudioDecoder* decoder = decoderCanProcessAudioFile(ext);
    if (!decoder) {
        return base::fail(noDecoder());
    }
    if (!decoder->setup()) {
        return base::fail(AudioError::player(2, kDecoderSetupMessage));
    }
    // Set before the hook runs, since a subclass may decode its first buffers inside it. A failed
    // start undoes this below.
    currentDecoder_ = decoder;
    AudioResult<> started = onPlayWithError();
    if (started) {
        playing_ = true;
        return started;
    }
    decoder->finish();
    currentDecoder_ = nullptr;
    return started;
}

void AudioPlayer::pause() {
    sequence_.check();
    if (systemPlayer_) {
        systemPlayer_->pause();
    } else {
        onPause();
    }
    paused_ = true;
    playing_ = false;
}

// Ends playback without telling the delegate. url_ stays, so playWithError() can start the same
// file again from its beginning.
void AudioPlayer::stop() {
    sequence_.check();
    if (systemPlayer_) {
        systemPlayer_->stop();
        systemPlayer_.reset();
    } else if (currentDecoder_) {
        onStop();
        // Looked up again because onStop() is virtual and may already have finished the decoder.
        if (currentDecoder_) {
            currentDecoder_->finish();
            currentDecoder_ = nullptr;
        }
    }
    playing_ = false;
    paused_ = false;
    duration_ = 0;
}

void AudioPlayer::setVolume(float volume) {
    sequence_.check();
    // 1.5 is stored as 1 and -0.2 as 0. The stored value is also given to the next platform
    // player.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (systemPlayer_) {
        systemPlayer_->setVolume(volume_);
    } else {
        onVolumeChanged();
    }
}

double AudioPlayer::getPlayedTime() const {
    sequence_.check();
    return systemPlayer_ ? systemPlayer_->currentTime() : 0;
}

double AudioPlayer::getPlayingTotalTimeLen() const {
    sequence_.check();
    return systemPlayer_ ? systemPlayer_->duration() : 0;
}

bool AudioPlayer::canProcessedBySystemPlayer(std::string_view extension) {
    static constexpr std::array<std::string_view, 6> kSystem = {"mp3", "caf", "wav", "aac", "midi", "ima4"};
    const std::string ext = AudioFileNames::lowercase(extension);
    // A file without an extension goes to the platform player too, so registered decoders are not
    // asked about it.
    return ext.empty() || std::find(kSystem.begin(), kSystem.end(), ext) != kSystem.end();
}

AudioDecoder* AudioPlayer::decoderCanProcessAudioFile(std::string_view extension) const {
    sequence_.check();
    const std::string ext = AudioFileNames::lowercase(extension);
    for (const auto& decoder : decoders_) {
        // The extension has been lowercased but format() has not, so a decoder must report its
        // format in lower case to be found.
        if (decoder->format() == ext) {
            return decoder.get();
        }
    }
    return nullptr;
}

void AudioPlayer::finishDecodedPlayback() {
    playing_ = false;
    paused_ = false;
    if (currentDecoder_) {
        currentDecoder_->finish();
        currentDecoder_ = nullptr;
    }
    // Told last, with the state already idle, so the delegate can prepare and play the next file
    // from within this call.
    if (auto delegate = delegate_.lock()) {
        delegate->audioPlayerDidFinishPlaying(*this);
    }
}

void AudioPlayer::reportError(const base::Status& error) {
    if (auto delegate = delegate_.lock()) {
        delegate->audioPlayerDidOccurError(*this, error);
    }
}

void AudioPlayer::systemPlayerFinished() {
    // stop() releases the platform player whose callback is running, and the delegate may drop its
    // reference to this object; keep holds it until the return. This needs the object to be owned
    // by a shared_ptr.
    auto keep = shared_from_this();
    stop();
    if (auto delegate = delegate_.lock()) {
        delegate->audioPlayerDidFinishPlaying(*this);
    }
}
