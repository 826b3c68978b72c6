/*
 * Turns one reply dictionary into a comment whose text is already laid out behind the commenter's
 * name. The voice is read first, because it decides the padding kept free on the last line and
 * whether the text loses its voice note. The name is then measured, the text starts where the name
 * ends, and the name joins the rich text as its first element.
 */
#include "KNClasses/Floors/NewsFeedShared/KNNCommentItem.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/RichText/KNNElementAt.h"
#include "KNClasses/Floors/RichText/KNNLayoutParams.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"

namespace {

// Cut from a voice comment's text: the server adds it for clients that cannot play the voice.
constexpr std::string_view kVoiceNote = "这是一条语音评论。";
// The parse kinds of a whisper: no @-mentions become active.
constexpr int kWhisperParseType = 6;

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks comes back empty, which later skips setRichText.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

KNNCommentItem::KNNCommentItem(const base::Value& dicInfo) {
    using B = KNNNewsFeedItemBase;
    itemId_ = B::longLongForKey("id", dicInfo);
    userId_ = std::to_string(B::longLongForKey("user_id", dicInfo));
    userName_ = B::stringForKey("user_name", dicInfo);
    if (const base::Value& urls = dicInfo["user_urls"]; urls.isDictionary()) {
        // Inside user_urls, head_url is preferred to tiny_url; the flat head_url counts only when
        // user_urls is no dictionary.
        headUrl_ = urls.contains("head_url") ? B::textForKey("head_url", urls) : B::textForKey("tiny_url", urls);
    } else {
        headUrl_ = B::textForKey("head_url", dicInfo);
    }
    timeNum_ = B::longLongForKey("time", dicInfo);
    whisper_ = B::boolForKey("whisper", dicInfo);
    if (const base::Value& voice = dicInfo["voice"]; voice.isDictionary() && voice.size() > 0) {
        voice_ = std::make_shared<KNNNewsFeedVoice>(voice);
    }

    double lift = 0;
    double padding = 0;
    if (voice_) {
        const auto font = KCResManager::sharedInstance()->fontForKey(kFontKey);
        // Half the amount by which 22.5 exceeds the line height: a line height of 16 gives 3.25. A
        // missing font counts as 0.
        lift = (22.5 - (font ? font->lineHeight() : 0)) * 0.5;
        padding = kVoicePadding;
    }
    std::string text = trimmed(B::stringForKey("content", dicInfo));

    KNNLayoutParams params;
    params.width = kTextWidth;
    params.fontKey = std::string(kFontKey);
    params.boldFont = true;
    params.lineSpace = 2;
    params.clipType = 0;
    params.clipValue = KNNLayoutParams::kNoClip;
    params.currentLine = 1;
    params.lastLinePaddingEnd = padding;
    auto name = std::make_shared<KNNElementAt>();
    name->setType(KNNElementBase::kTypeName);
    name->setUserId(B::longLongForKey("user_id", dicInfo));
    name->setName(userName_);
    name->setStyle(1);
    name->setText(userName_ + ": ", params);

    content_ = std::make_shared<KNNCustomRichText>();
    content_->setFontKey(std::string(kFontKey));
    content_->setLineSpace(2);
    // The text begins at the top right end of the name's last line, so name and text read as one
    // paragraph.
    content_->setOriginalPnt(name->lastLineTopRight());
    content_->setClipType(0);
    content_->setLastLinePadding(padding);
    if (whisper_) {
        content_->setParseType(kWhisperParseType);
    }
    if (!text.empty()) {
        if (voice_) {
            if (const size_t at = text.find(kVoiceNote); at != std::string::npos) {
                // Drops the note and everything after it, and only for comments with a voice.
                text.resize(at);
            }
        }
        content_->setRichText(text, kTextWidth);
    }
    // The name goes in even when the text is empty, and after setRichText so that it lands before
    // the parsed elements.
    content_->insertRichElement(name, 0);
    content_->updateFrame();
    // The last line's end is read after updateFrame. With a voice the line must end at 160 or
    // less, as 160 + 66 = 226; without one, lift is 0.
    if (padding + content_->lastLineTopRight().x <= kTextWidth) {
        content_->setLastLineAdd(lift);
    }
}

// KNCommentListModel stores the result on each comment, and the cell passes it to the voice
// control; unlisted feed types give 0.
int32_t KNNCommentItem::ugcTypeWithNewsFeedType(int32_t feedType) {
    switch (feedType) {
    case 103:
    case 8025:
    case 8027:
    case 8029:
        return 6;
    case 503:
    case 504:
        return 5;
    case 580:
        return 7;
    case 701:
    case 8024:
    case 8026:
    case 8028:
        return 8;
    default:
        return 0;
    }
}
