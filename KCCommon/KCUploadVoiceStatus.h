#pragma once
// The queued post that publishes a voice status: the MP3 recording as multipart part "voicedata"
// ("tmp_filename.mp3", "Audio/mp3") with the recorder's fields and the common ones, signed, to
// "status/createVoice" through the send queue, which shows its upload progress like a photo post's.
//
// didFinishUploadVoice hears a reply without "error_code" (by default: the new voice counts as heard by its
// author); onError a reply with it, an empty or unreadable reply (code 1), or a transport failure.
//
// Main thread; the body is built on the engine's worker from copies.

#include "KCCommon/KCBasePost.h"
#include "KCCommon/KCError.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCUploadVoiceStatus final : public KCBasePost {
public:
    static constexpr std::string_view kMethod = "status/createVoice";
    static constexpr std::string_view kVoiceContentType = "Audio/mp3";
    static constexpr std::string_view kTitle = "说了一段话";

    using DidFinishUploadVoice = std::function<void(const base::Value& reply)>;
    using OnError = std::function<void(const KCError& error)>;

    KCUploadVoiceStatus();

    // Nothing without fields or without data. `method` none: "status/createVoice".
    void publishPostWith(const base::Bytes& voiceData, const std::optional<base::Dictionary>& paramDic,
                         std::optional<std::string_view> method);
    void sendQuery(const base::Dictionary& fields, std::string_view method);

    bool isUploadVoiceStatus() const override { return true; }

    const base::Bytes& voiceData() const { return voiceData_; }
    const std::optional<base::Dictionary>& pair() const { return pair_; }
    const std::string& method() const { return method_; }
    const std::optional<std::string>& voiceFileKey() const { return voiceFileKey_; }
    void setVoiceFileKey(std::optional<std::string> key) { voiceFileKey_ = std::move(key); }
    void setDidFinishUploadVoice(DidFinishUploadVoice callback) { didFinishUploadVoice_ = std::move(callback); }
    void setOnError(OnError callback) { onError_ = std::move(callback); }

    // The default finish: a reply with "voice_id" and "voice_url" marks the URL as heard.
    static void standardFinish(const base::Value& reply);

    std::shared_ptr<NetvaneOperation> copy() const override;
    std::string archiveClassName() const override { return "KCUploadVoiceStatus"; }
    // KCBasePost's keys, then "publishParameter", "publishVoiceData" and "voiceFileKey".
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeUploadWithCoder(base::KeyedUnarchiver& coder);

protected:
    BodySource bodySource() const override;

private:
    base::Bytes voiceData_;
    std::optional<base::Dictionary> pair_;
    std::string method_ = std::string(kMethod);
    std::optional<std::string> voiceFileKey_;
    DidFinishUploadVoice didFinishUploadVoice_ = &KCUploadVoiceStatus::standardFinish;
    OnError onError_;
    base::SequenceChecker sequence_;
};
