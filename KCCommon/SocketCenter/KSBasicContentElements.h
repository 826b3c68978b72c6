#pragma once
// The everyday content of chat messages: text (font), server notices (info, error, alert), voice, photo,
// animated emoticon and name card. Each reads and writes its child of the rich body, archives its own keys
// and gives the one-line summary of the session list.

#include "KCCommon/SocketCenter/KSMessageContentElement.h"

#include <mutex>
#include <optional>
#include <utility>

class KSTextElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static constexpr std::string_view kUnsupportedText = "本版本不支持此消息类型";

    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::string summary() const override { return text_; }
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSTextElement>(); }
    std::string archiveClassName() const override { return "KSTextElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // The display form: telephone links, emoticon markup, emoji spacing. Made when first asked for: a page of
    // a conversation loads many more messages than it shows.
    const std::string& parsedText() const;
    // Numbers that are not inside a web link become <a href="tel://..."> links.
    virtual std::string textAfterParsingPhoneNumbersInText(std::string_view text) const;

private:
    std::string text_;
    mutable std::mutex parsedLock_;
    mutable std::optional<std::string> parsedText_;
};

class KSInfoElement : public KSTextElement {
public:
    using KSTextElement::KSTextElement;
    // Reads a notice child (info, error or alert): "richdesc", else "description", and "msgkey".
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    KSElementPtr copyElement() const override;
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSInfoElement>(); }
    std::string archiveClassName() const override { return "KSInfoElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);
    // Notices keep their numbers as plain text.
    std::string textAfterParsingPhoneNumbersInText(std::string_view text) const override { return std::string(text); }

    const std::optional<std::string>& auxMessageKey() const { return auxMessageKey_; }
    void setAuxMessageKey(std::optional<std::string> value) { auxMessageKey_ = std::move(value); }

private:
    std::optional<std::string> auxMessageKey_;
};

class KSAudioElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    void resetAttributes() override;
    std::string summary() const override { return "[语音]"; }
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSAudioElement>(); }
    std::string archiveClassName() const override { return "KSAudioElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    // The server URL, or the local file path while sending or once downloaded.
    const std::optional<std::string>& audioUrl() const { return audioUrl_; }
    void setAudioUrl(std::optional<std::string> value) { audioUrl_ = std::move(value); }
    // Whole seconds.
    int32_t audioDuration() const { return audioDuration_.load(); }
    void setAudioDuration(int32_t value) { audioDuration_ = value; }
    // Seconds played so far on screen; 0 when playback stops.
    double timePlayed() const { return timePlayed_.load(); }
    void setTimePlayed(double value) { timePlayed_ = value; }
    // 0 idle, 2 playing.
    int32_t audioState() const { return audioState_; }
    void setAudioState(int32_t value) { audioState_ = value; }

private:
    std::optional<std::string> audioUrl_;
    std::atomic<int32_t> audioDuration_{0};
    std::atomic<double> timePlayed_{0};
    int32_t audioState_ = 0;
};

class KSPhotoElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::string summary() const override { return "[图片]"; }
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSPhotoElement>(); }
    std::string archiveClassName() const override { return "KSPhotoElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    // Thumbnail and full picture: URLs, or local paths while sending.
    const std::optional<std::string>& mainUrl() const { return mainUrl_; }
    void setMainUrl(std::optional<std::string> value) { mainUrl_ = std::move(value); }
    const std::optional<std::string>& largeUrl() const { return largeUrl_; }
    void setLargeUrl(std::optional<std::string> value) { largeUrl_ = std::move(value); }
    const std::optional<std::string>& watermarkText() const { return watermarkText_; }
    void setWatermarkText(std::optional<std::string> value) { watermarkText_ = std::move(value); }
    // Upload progress in percent (transient).
    float imageUploadingProgress() const { return imageUploadingProgress_.load(); }
    void setImageUploadingProgress(float value) { imageUploadingProgress_ = value; }
    // What the conversation shows (transient): the picture's address or file and its full size in points.
    const std::optional<std::string>& imageUrl() const { return imageUrl_; }
    void setImageUrl(std::optional<std::string> value) { imageUrl_ = std::move(value); }
    std::pair<double, double> imageOriginalSize() const { return imageOriginalSize_; }
    void setImageOriginalSize(std::pair<double, double> value) { imageOriginalSize_ = value; }

protected:
    void copyPhotoFieldsInto(KSPhotoElement& copy) const;

private:
    std::optional<std::string> mainUrl_, largeUrl_, watermarkText_;
    std::atomic<float> imageUploadingProgress_{0};
    std::optional<std::string> imageUrl_;
    std::pair<double, double> imageOriginalSize_{0, 0};
};

class KSGifEmotionElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::string summary() const override { return gifName_; }
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSGifEmotionElement>(); }
    std::string archiveClassName() const override { return "KSGifEmotionElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    const std::string& gifName() const { return gifName_; }
    void setGifName(std::string value) { gifName_ = std::move(value); }
    // The emoticon's picture file, asked of the emoticon tables on every read.
    std::optional<std::string> gifFilePath();
    bool isPlayed() const { return isPlayed_; }
    void setIsPlayed(bool value) { isPlayed_ = value; }

private:
    std::string gifName_;
    std::optional<std::string> gifFilePath_;
    bool isPlayed_ = false;
};

class KSNameCardElement : public KSMessageContentElement {
public:
    using KSMessageContentElement::KSMessageContentElement;
    static KSElementPtr elementWithXMPPElement(const KSXMLNode& child);
    std::shared_ptr<KSXMLNode> toXMPPElementNode() const override;
    KSElementPtr copyElement() const override;
    std::string summary() const override;
    std::shared_ptr<KSChatMessage> makeEmpty() const override { return std::make_shared<KSNameCardElement>(); }
    std::string archiveClassName() const override { return "KSNameCardElement"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    void decodeWithCoder(base::KeyedUnarchiver& coder);

    std::optional<std::string> nameCardUserName, nameCardContent, nameCardHeadUrl, nameCardUserId, nameCardType,
        nameCardSubType;
};

// Helpers of the element readers and writers.
struct KSElementXml {
    static std::shared_ptr<KSXMLNode> element(std::string name);
    static void setText(KSXMLNode& element, std::string_view text);
    // Adds the attribute; one without a value is left out.
    static void attribute(KSXMLNode& element, std::string name, const std::optional<std::string>& value);
};
