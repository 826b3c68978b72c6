#pragma once
// One voice attached to a feed or a comment: what the player needs (id, URL, length) and the play count the
// cells show. The list model raises the count when a voice was played.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

class KNNNewsFeedVoice {
public:
    KNNNewsFeedVoice() = default;
    // initWihtDictionary: the keys of a voice dictionary; a missing or empty one leaves the defaults, and a
    // missing "voice_url" gives no URL at all.
    explicit KNNNewsFeedVoice(const base::Value& dictionary);

    int32_t voiceID() const { return voiceID_; }
    void setVoiceID(int32_t id) { voiceID_ = id; }
    int32_t voiceTimeLen() const { return voiceTimeLen_; }
    void setVoiceTimeLen(int32_t seconds) { voiceTimeLen_ = seconds; }
    int32_t voiceSize() const { return voiceSize_; }
    void setVoiceSize(int32_t size) { voiceSize_ = size; }
    int32_t voiceRate() const { return voiceRate_; }
    void setVoiceRate(int32_t rate) { voiceRate_ = rate; }
    int32_t voicePlayCnt() const { return voicePlayCnt_; }
    void setVoicePlayCnt(int32_t count) { voicePlayCnt_ = count; }
    const std::optional<std::string>& voiceUrl() const { return voiceUrl_; }
    void setVoiceUrl(std::optional<std::string> url) { voiceUrl_ = std::move(url); }

private:
    int32_t voiceID_ = 0;
    int32_t voiceTimeLen_ = 0;
    int32_t voiceSize_ = 0;
    int32_t voiceRate_ = 0;
    int32_t voicePlayCnt_ = 0;
    std::optional<std::string> voiceUrl_ = std::string();
};
