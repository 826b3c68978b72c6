/*
 * Runs one recording from its checks to its end, leaving the capture itself to a subclass.
 * recordWithURL() picks the encoder, prepares it and calls the start hook; stop() calls the stop
 * hook and then finishes the encoder. The current encoder is a borrowed pointer into the list of
 * registered encoders, which owns them.
 */
#include "KNClasses/Floors/Audio/AudioRecorder.h"

#include "KNClasses/Floors/Audio/AudioFileNames.h"

AudioRecorder::~AudioRecorder() = default;

void AudioRecorder::registeEncoder(std::unique_ptr<AudioEncoder> encoder) {
    if (!encoder) {
        return;
    }
    for (const auto& existing : encoders_) {
        if (existing->format() == encoder->format()) {
            return;
        }
    }
    encoders_.push_back(std::move(encoder));
}

AudioResult<> AudioRecorder::recordWithURL(const std::optional<std::filesystem::path>& file,
                                           const base::Value& settings) {
    auto fail = [](int64_t code, std::string_view message) -> AudioResult<> {
        return base::fail(AudioError::recorder(code, message));
    };
    if (!file || file->empty()) {
        return fail(1, kNoFileMessage);
    }
    if (!settings.isDictionary()) {
        return fail(2, kNoFileMessage);
    }
    const std::string format = AudioFileNames::extension(*file);
    AudioEncoder* encoder = nullptr;
    for (const auto& candidate : encoders_) {
        if (candidate->format() == format) {
            encoder = candidate.get();
            break;
        }
    }
    if (!encoder) {
        return fail(3, kNoEncoderMessage);
    }
    // Set before the hook runs, since the subclass opens url() while it starts.
    url_ = file;
    settings_ = settings;
    currentEncoder_ = encoder;
    encoder->setRate(AudioRecorderSettings::rate(settings));
    encoder->setChannels(AudioRecorderSettings::channels(settings));
    encoder->setup();
    AudioResult<> started = onStartRecordWithSettings(settings_);
    if (started) {
        recording_ = true;
        return started;
    }
    // recording_ is still false here, so stop() would do nothing and the encoder has to be
    // finished by hand.
    encoder->finish();
    url_.reset();
    currentEncoder_ = nullptr;
    return started;
}

void AudioRecorder::stop() {
    if (!recording_) {
        return;
    }
    // The hook runs while the encoder is still set up, because ending the capture can bring out
    // last data to encode.
    onStopRecord();
    if (currentEncoder_) {
        currentEncoder_->finish();
    }
    recording_ = false;
    currentEncoder_ = nullptr;
}

void AudioRecorder::stopAndDelete() {
    if (!recording_) {
        return;
    }
    stop();
    // stop() keeps url_, so the path is still known here; a failed removal is ignored through ec.
    if (url_) {
        std::error_code ec;
        std::filesystem::remove(*url_, ec);
    }
}

uint32_t AudioRecorderSettings::rate(const base::Value& settings) {
    return static_cast<uint32_t>(settings["rate"].asInt64().value_or(0));
}

uint32_t AudioRecorderSettings::channels(const base::Value& settings) {
    return static_cast<uint32_t>(settings["channels"].asInt64().value_or(0));
}
