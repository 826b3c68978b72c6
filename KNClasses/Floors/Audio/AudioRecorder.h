#pragma once
// The recorder: records one voice file at a time, passing the captured 16-bit mono samples to the encoder
// registered for the file's extension (compared exactly: "spx", "mp3") and writing what it returns straight
// to the file. Subclasses own the capture (AudioQueueRecorder, RemoteIORecorder).

#include "KNClasses/Floors/Audio/AudioCoder.h"
#include "KNClasses/Floors/Audio/AudioError.h"

#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class AudioRecorder {
public:
    static constexpr std::string_view kNoFileMessage = "参数错误, 未设置录音文件保存地址";
    static constexpr std::string_view kNoEncoderMessage = "录音格式错误,未查找到对应的编码器";

    virtual ~AudioRecorder();

    // Ignored when null or when an encoder of the same format is registered.
    void registeEncoder(std::unique_ptr<AudioEncoder> encoder);
    AudioResult<> recordWithURL(const std::optional<std::filesystem::path>& file, const base::Value& settings);
    void stop();
    void stopAndDelete();

    virtual double currentTime() const { return 0; }
    virtual float averagePower() const { return 0; }
    virtual float peakPower() const { return 0; }
    virtual double getRecordTime() const { return 0; }

    bool isRecording() const { return recording_; }
    const base::Value& settings() const { return settings_; }
    const std::optional<std::filesystem::path>& url() const { return url_; }
    const std::vector<std::unique_ptr<AudioEncoder>>& encoders() const { return encoders_; }

protected:
    virtual AudioResult<> onStartRecordWithSettings(const base::Value& settings) = 0;
    virtual void onStopRecord() = 0;
    AudioEncoder* currentEncoder() const { return currentEncoder_; }

private:
    std::vector<std::unique_ptr<AudioEncoder>> encoders_;
    AudioEncoder* currentEncoder_ = nullptr;
    bool recording_ = false;
    std::optional<std::filesystem::path> url_;
    base::Value settings_;
};

struct AudioRecorderSettings {
    static uint32_t rate(const base::Value& settings);
    static uint32_t channels(const base::Value& settings);
};
