/*
 * Builds an emoticon record from a dictionary and writes a record out as one line of text.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmotion.h"

#include <string_view>

namespace {

// A value that yields no text becomes an empty string, so the constructor needs no check of its
// own.
std::string textAt(const base::Value& dictionary, std::string_view key) {
    const auto text = dictionary[key].asString();
    return text ? std::string(*text) : std::string();
}

} // namespace

KNEmotion::KNEmotion(const base::Value& dictionary)
    : emotionPath_(textAt(dictionary, "emotionPath")), escapeCode_(textAt(dictionary, "escapeCode")) {}

std::string KNEmotion::description() const {
    return "emotionType(0表示默认1表示阿里2表示囧囧)=" + std::to_string(emotionType_) +
           ",emotionPosition(0表示工程中的，1表示网络下载的)=" + std::to_string(emotionPosition_) +
           ",emotionPath=" + emotionPath_ + ",escapeCode=" + escapeCode_ + ",netURL=" + netURL_;
}
