#pragma once
// One voice clip of a style-driven feed record. The server writes the size under "voice_size " with a
// trailing blank; the plain spelling is not read.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class MVoiceItem {
public:
    MVoiceItem() = default;
    // initWithDictionary:
    explicit MVoiceItem(const base::Value& dictionary) { getProperty(dictionary); }

    // Fills the fields whose keys the dictionary carries; nothing when the value is no dictionary.
    void getProperty(const base::Value& dictionary);
    void toAttr(const base::Value& dictionary) { getProperty(dictionary); }

    int64_t voiceId() const { return voiceId_; }
    void setVoiceId(int64_t value) { voiceId_ = value; }
    const std::optional<std::string>& voiceUrl() const { return voiceUrl_; }
    void setVoiceUrl(std::optional<std::string> value) { voiceUrl_ = std::move(value); }
    int32_t voiceLength() const { return voiceLength_; }
    void setVoiceLength(int32_t value) { voiceLength_ = value; }
    int32_t voiceSize() const { return voiceSize_; }
    void setVoiceSize(int32_t value) { voiceSize_ = value; }
    int32_t voiceRate() const { return voiceRate_; }
    void setVoiceRate(int32_t value) { voiceRate_ = value; }
    int32_t voiceCount() const { return voiceCount_; }
    void setVoiceCount(int32_t value) { voiceCount_ = value; }

private:
    int64_t voiceId_ = 0;
    std::optional<std::string> voiceUrl_;
    int32_t voiceLength_ = 0;
    int32_t voiceSize_ = 0;
    int32_t voiceRate_ = 0;
    int32_t voiceCount_ = 0;
};
