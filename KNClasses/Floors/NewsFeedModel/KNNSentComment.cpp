/*
 * Prepares the comment bar's parameters for a row, and builds the member's own comment locally so
 * that the row can show it at once. A comment is laid out from left to right: the name is measured
 * first, a whisper's lock and word start where it ends, and the text starts after those. The
 * finished comment then goes to addToSummary, which updates the footer's short list and its count.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"

#include "KNClasses/Floors/RichText/KNNElementIcon.h"
#include "KNClasses/Floors/RichText/KNNElementRangeText.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"
#include "KNClasses/Floors/RichText/KNNLayoutParams.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"

#include <cmath>

namespace {

constexpr std::string_view kSentCommentWhisperFontKey = "_newsFeedWhisper";

// Shared by the name and the whisper word, so that both use the same line spacing and are not
// clipped.
KNNLayoutParams sentCommentParams(double width, std::string_view fontKey) {
    KNNLayoutParams params;
    params.width = width;
    params.fontKey = std::string(fontKey);
    params.lineSpace = 2.0;
    params.clipType = 0;
    params.clipValue = KNNLayoutParams::kNoClip;
    return params;
}

} // namespace

// The offsets are the row's top and bottom edges, cut to whole numbers: a cell at y 100.5 with
// height 50 gives 100 and 150.
base::Dictionary KNNSentComment::barParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame,
                                           const KNNCommentTarget& target, int64_t objectId, int64_t ownerId,
                                           double verticalOffset) {
    base::Dictionary params{{"offset_top", base::Value(static_cast<int64_t>(cellFrame.y()))},
                            {"offset_bottom", base::Value(static_cast<int64_t>(cellFrame.y() + cellFrame.height()))},
                            {"comment_type", base::Value(int64_t{target.kind})},
                            {std::string(target.idKey), base::Value(objectId)},
                            {std::string(target.ownerKey), base::Value(ownerId)},
                            {"vertical_offset_to_main", base::Value(verticalOffset)}};
    // A feed id of 0 means there is none, so the key is left out instead of being sent as 0.
    if (item.feedId() != 0) {
        params.set("cell_feed_id", base::Value(item.feedId()));
    }
    if (KCUser::isPageUser(item.userId())) {
        params.set("isPage", base::Value(true));
    }
    return params;
}

std::shared_ptr<KNNNewsFeedComment> KNNSentComment::comment(const base::Dictionary& info,
                                                            const base::Dictionary& userInfo, double width,
                                                            bool withVoiceId) {
    const auto user = KCMainUser::sharedInstance();
    auto comment = std::make_shared<KNNNewsFeedComment>();
    // Missing user data falls back to id 0 and empty strings, so a comment is still built.
    comment->setUserId(user->userId().value_or(0));
    comment->setName(user->userName().value_or(""));
    comment->setHeadUrl(user->headurl().value_or(""));
    // The clock gives seconds and the comment keeps milliseconds, hence the factor 1000.
    comment->setTime(static_cast<int64_t>(base::Date::now().timeIntervalSince1970() * 1000));

    const std::string voiceUrl(info.find("voice_url").asString().value_or(""));
    // The URL decides whether there is a voice at all: without one, a length or size in info is
    // ignored.
    if (!voiceUrl.empty()) {
        base::Dictionary voice{{"voice_url", voiceUrl}};
        for (const char* key : {"voice_length", "voice_size", "voice_count", "voice_rate", "voice_id"}) {
            // Unless the caller asks for the id, "voice_id" is dropped and the voice keeps id 0.
            if (info.contains(key) && (withVoiceId || std::string_view(key) != "voice_id")) {
                voice.set(key, info.find(key));
            }
        }
        comment->setVoice(std::make_shared<KNNNewsFeedVoice>(base::Value(std::move(voice))));
    }
    // The same reserve goes into the name and the text, because either may end up as the last line
    // beside the play button.
    const double reserve = comment->voice() ? kVoiceReserve : 0;

    auto name = std::make_shared<KNNElementText>();
    name->setStyle(1);
    KNNLayoutParams nameParams = sentCommentParams(width, KNNNewsFeedItemBase::kCommentFontKey);
    nameParams.boldFont = true;
    nameParams.currentLine = 1;
    nameParams.lastLinePaddingEnd = reserve;
    name->setText(comment->name() + ": ", nameParams);
    // Marks where the next piece starts; the whisper moves it on, and the text takes it as its
    // origin.
    gfx::Point end = name->lastLineTopRight();

    // A whisper: the lock, on the next line when the name leaves no room, then the word.
    std::shared_ptr<KNNElementIcon> lock;
    std::shared_ptr<KNNElementRangeText> whisper;
    if (const base::Value& flag = userInfo.find("whisper"); flag.isNumber() && flag.asInt64().value_or(0) == 1) {
        double x = std::trunc(end.x);
        double y = end.y;
        // The lock is 12 wide. In a width of 200, a name ending at 190.6 gives x 190, and 202 does
        // not fit, so the lock starts the next line; a name ending at 185.9 gives 197 and stays.
        if (x + 12 > width) {
            x = 0;
            y = name->height();
        }
        lock = std::make_shared<KNNElementIcon>(gfx::Rect{x, std::trunc(y + 2), 12, 12});
        lock->setIconName("lock_icon");
        whisper = std::make_shared<KNNElementRangeText>();
        whisper->setTextColor(KCResManager::sharedInstance()->colorForKey(kSentCommentWhisperFontKey));
        KNNLayoutParams whisperParams = sentCommentParams(width, kSentCommentWhisperFontKey);
        whisperParams.originX = lock->lastLineTopRight().x + 2;
        // The lock was placed 2 below the top of its line, so those 2 are taken off again for the
        // word.
        whisperParams.originY = lock->lastLineTopRight().y - 2;
        whisper->setText(std::string(kWhisperText), whisperParams);
        end = {whisper->lastLineTopRight().x + 2, whisper->lastLineTopRight().y};
    }

    auto content = std::make_shared<KNNCustomRichText>();
    content->setFontKey(std::string(KNNNewsFeedItemBase::kCommentFontKey));
    content->setLineSpace(2.0);
    content->setClipType(1);
    content->setClipValue(3.0);
    content->setOriginalPnt(end);
    content->setSkipType(0);
    content->setLastLinePadding(reserve);
    std::string text(info.find("content").asString().value_or(""));
    if (comment->voice()) {
        // A voice reply keeps its "回复…: " prefix and drops the voice comment's stock words.
        if (const size_t at = text.find(KNNNewsFeedItemBase::kVoiceCommentNote); at != std::string::npos) {
            // Cuts from the note to the end, so anything that follows the note goes too.
            text.resize(at);
        }
    }
    if (!text.empty()) {
        content->setRichText(text, width);
    }
    content->insertRichElement(name, 0);
    // Only when the last line leaves the reserve free: with a voice in a width of 300, it may end
    // at 234 at most.
    if (width >= reserve + content->lastLineTopRight().x) {
        content->setLastLineAdd(comment->voice() ? 4.0 : 0);
    }
    // Index 0 is the name, so the lock and the word go in at 1 and 2, ahead of the text. Both
    // pointers are set together, so testing the lock is enough.
    if (lock) {
        content->insertRichElement(lock, 1);
        content->insertRichElement(whisper, 2);
    }
    content->updateFrame();
    comment->setContent(std::move(content));
    return comment;
}

// Works on a copy of the footer's list and writes it back at the end. A null comment changes
// neither the list nor the count.
void KNNSentComment::addToSummary(KNNNewsFeedFooterParts& footer, const std::shared_ptr<KNNNewsFeedItemBase>& item,
                                  std::shared_ptr<KNNNewsFeedComment> comment,
                                  const std::function<void(const KNNNewsFeedComment& replaced)>& stopVoice) {
    if (!comment) {
        return;
    }
    auto comments = footer.comments().value_or(KNNNewsFeedFooterParts::Comments());
    // With two comments the last gives way: A, B and a new C become A, C. With fewer, the new one
    // is just appended.
    if (comments.size() >= 2) {
        const auto& replaced = comments.back();
        if (replaced && replaced->voice() && stopVoice) {
            // Must run before pop_back, because replaced refers to the element that is about to be
            // removed.
            stopVoice(*replaced);
        }
        comments.pop_back();
    }
    comment->setFeedItem(item);
    comments.push_back(std::move(comment));
    footer.setComments(std::move(comments));
    // Counts all comments and not those shown, so it grows even when one was replaced in the list.
    footer.setCommentsCount(footer.commentsCount() + 1);
}
