#pragma once
// One emoticon: the code as written in texts (brackets included), the set it belongs to, and where its
// picture is. Built-in pictures are bundle resources named by the code's MD5 and ".gif"; downloaded ones are
// files named by the bare MD5. A plain value, copied freely; records are told apart by their code only.

#include "platform/base/Value.h"

#include <cstdint>
#include <string>

class KNEmotion {
public:
    // The built-in sets, in keyboard order; every downloaded emoticon belongs to the default set.
    static constexpr int32_t kTypeDefault = 0;
    static constexpr int32_t kTypeAli = 1;
    static constexpr int32_t kTypeJj = 2;
    static constexpr int32_t kTypeLuoxiaohei = 3;
    static constexpr int32_t kTypeAshma = 4;
    static constexpr int32_t kTypeXiangpujun = 5;
    static constexpr int32_t kTypeXiaoyaoji = 6;
    static constexpr int32_t kTypeCount = 7;
    // Where the picture is.
    static constexpr int32_t kPositionBundle = 0;
    static constexpr int32_t kPositionDownloaded = 1;

    KNEmotion() = default;
    // `emotionPath` and `escapeCode` from the keys of those names; type and position stay 0.
    explicit KNEmotion(const base::Value& dictionary);

    int32_t emotionType() const { return emotionType_; }
    void setEmotionType(int32_t value) { emotionType_ = value; }
    int32_t emotionPosition() const { return emotionPosition_; }
    void setEmotionPosition(int32_t value) { emotionPosition_ = value; }
    // The picture's full address, for downloaded emoticons only.
    const std::string& netURL() const { return netURL_; }
    void setNetURL(std::string value) { netURL_ = std::move(value); }
    // Bundle: the resource name; downloaded: the file's path.
    const std::string& emotionPath() const { return emotionPath_; }
    void setEmotionPath(std::string value) { emotionPath_ = std::move(value); }
    const std::string& escapeCode() const { return escapeCode_; }
    void setEscapeCode(std::string value) { escapeCode_ = std::move(value); }

    std::string description() const;

private:
    int32_t emotionType_ = kTypeDefault;
    int32_t emotionPosition_ = kPositionBundle;
    std::string netURL_;
    std::string emotionPath_;
    std::string escapeCode_;
};
