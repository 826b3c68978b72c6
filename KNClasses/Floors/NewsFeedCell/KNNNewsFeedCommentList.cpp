/*
 * Lays out the comment summary under a feed item: a panel, like and comment counts, a separator
 * and up to two comments, each with its text, an optional voice button and a time line. The list
 * adds its pieces to the view it is given, not to itself, so positions start from its own frame
 * origin. A layout places the panel first, then the pieces from top to bottom, and the running
 * height finally resizes list and panel together. Static height methods repeat the same sums
 * without making views, so a changed offset must be changed on both sides.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCommentList.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/RichText/KNNElementText.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kSummaryLabelKey = "_newsFeed_Comment_Like_Label_Font";
constexpr std::string_view kSummaryCommentKey = "_newsFeedComment";
constexpr std::string_view kCommentListTimeKey = "_newsFeedTimeAndDeviceDescribe";
constexpr std::string_view kCompactCountKey = "_newsFeedShareAndCommentBtn";
constexpr double kSummaryVoiceWidth = KNNNewsFeedCommentContent::kVoiceWidth;
constexpr double kSummaryVoiceHeight = KNNNewsFeedCommentContent::kVoiceHeight;
// Feed kinds whose compact layout is a plain badge without the dot.
constexpr int32_t kBadgeOnlyTypes[] = {501, 580, 1101, 1104, 1105};

// Height and layout both ask this, so they reserve and place a voice button for the same comments.
// It also guards placeVoice, which dereferences the voice and its URL unchecked.
bool summaryHasVoice(const KNNNewsFeedComment& comment) {
    return comment.voice() && comment.voice()->voiceUrl() && !comment.voice()->voiceUrl()->empty();
}

// A missing font gives 0, so a voice button on its own line then starts just 2 below the top of
// the last text line.
double commentLineHeight() {
    const auto font = KCResManager::sharedInstance()->fontForKey(kSummaryCommentKey);
    return font ? font->lineHeight() : 0;
}

// Used both to set the labels' font and to measure their text, so that the measured size fits what
// is drawn. Falls back to the 12 point system font.
gfx::Font labelFont() {
    return KCResManager::sharedInstance()->fontForKey(kSummaryLabelKey).value_or(gfx::Font::systemFont(12));
}

// Falls back to the plain digits when the formatter returns nothing.
std::string countText(int64_t count) {
    return NSStringEx::formatStringWithCountNum(count).value_or(std::to_string(count));
}

// Where a voice comment's play button goes from the top left of its text: after the last line when it fits in
// the width, else on a line of its own. Layout and height both take it from here, so that they agree.
gfx::Point summaryVoiceOrigin(const KNNCustomRichText* text, double width) {
    const double lineHeight = commentLineHeight();
    // Without text the last line counts as ending at 0,0, so the button is placed as if after an
    // empty line.
    const gfx::Point last = text ? text->lastLineTopRight() : gfx::Point();
    // The 5 is the gap between text and button. With the last line ending at x = 100, the button
    // starts at 105 and stays on that line as long as 105 plus its width does not exceed the
    // width.
    if (last.x + kSummaryVoiceWidth + 5 <= width) {
        // Half the difference in height is taken off the top, which centres the button on the text
        // line even where it is taller than the line.
        return {std::floor(last.x + 5), std::floor(last.y - (kSummaryVoiceHeight - lineHeight) / 2)};
    }
    // last.y is the top of the last line, so its height is added to get below it: top 20 and line
    // height 16 put the button at 38.
    return {0, std::floor(last.y + 2 + lineHeight)};
}

// The two comments the summary shows, the same for layout and height: a longer list shows its first two.
std::pair<const KNNNewsFeedComment*, const KNNNewsFeedComment*> shownPair(const KNNFeedComments& comments) {
    // The pointers are borrowed from the list and hold only as long as it does. Either may be
    // null, for a short list or a null entry, so callers test them.
    const KNNNewsFeedComment* first = !comments.empty() ? comments[0].get() : nullptr;
    const KNNNewsFeedComment* second = comments.size() > 1 ? comments[1].get() : nullptr;
    return {first, second};
}

} // namespace

// Arms the tap; touchesEnded fires the listeners only if nothing has disarmed it in between.
void KNNBackgroundImageView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches, (void)event;
    touchesBegin_ = true;
    setHighlighted(true);
    setNeedsDisplay();
}

void KNNBackgroundImageView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches, (void)event;
    // Any move disarms the tap, so dragging across the panel does not count as a click.
    touchesBegin_ = false;
    setHighlighted(false);
}

void KNNBackgroundImageView::touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches, (void)event;
    touchesBegin_ = false;
    setHighlighted(false);
}

void KNNBackgroundImageView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches, (void)event;
    if (touchesBegin_) {
        // Loops over a copy, so a listener that changes the list while it runs does not invalidate
        // the iteration.
        const auto listeners = listeners_;
        for (const auto& listener : listeners) {
            listener();
        }
    }
    touchesBegin_ = false;
    setHighlighted(false);
    setNeedsDisplay();
}

namespace {

// A ready-made time string wins; otherwise the time is divided by 1000 for the Date and formatted
// as relative text, or left empty if that fails.
std::string summaryTimeText(const KNNNewsFeedComment& comment) {
    return !comment.timeString().empty()
               ? comment.timeString()
               : NSDateExt::stringForTimeRelativeForFeed(base::Date(static_cast<double>(comment.time() / 1000)))
                     .value_or("");
}

} // namespace

// Builds the label for the whole comment text, not just a name. A label from an earlier call is
// taken off its view and replaced, while null text gives an empty label of zero size that still
// marks the origin for placeTime and placeVoice.
void KNNNewsFeedCommentContent::makeLabel(gfx::Point origin, const KNNCustomRichText* text, ui::View& superView) {
    if (userName_) {
        userName_->removeFromSuperview();
    }
    auto manager = KCResManager::sharedInstance();
    userName_ = KNNCustomRichLabel::create({origin.x, origin.y, text ? text->width() : 0, text ? text->height() : 0});
    userName_->setBackgroundColor(gfx::Color::clearColor());
    userName_->setTextColor(manager->colorForKey(kSummaryCommentKey));
    userName_->setFont(manager->fontForKey(kSummaryCommentKey));
    userName_->setBoldFont(manager->boldFontForKey(kSummaryCommentKey));
    userName_->setSkipType(0);
    userName_->setParseType(255);
    if (text) {
        userName_->setRichData(text->richData());
    }
    superView.addSubview(userName_);
}

void KNNNewsFeedCommentContent::placeTime(double bottom, double width, const std::string& text, ui::View& superView) {
    const gfx::Point origin = userName_->frame().origin;
    if (!commentTime_) {
        auto manager = KCResManager::sharedInstance();
        commentTime_ = ui::Label::create();
        commentTime_->setBackgroundColor(gfx::Color::clearColor());
        if (const auto font = manager->fontForKey(kCommentListTimeKey)) {
            commentTime_->setFont(*font);
        }
        if (const auto colour = manager->colorForKey(kCommentListTimeKey)) {
            commentTime_->setTextColor(*colour);
        }
    }
    commentTime_->setFrame({origin.x, bottom + 1, width, kTimeHeight});
    commentTime_->setText(text);
    superView.addSubview(commentTime_);
    // The height runs from the top of the text to the end of the time line: origin 100 and bottom
    // 140 give 41 + kTimeHeight. The width is that of the text, not the width available, which
    // remains only in the time label's frame.
    frame_ = {origin.x, origin.y, userName_->frame().width(), bottom - origin.y + 1 + kTimeHeight};
}

// Places the play button and returns the bottom under which the time line goes. Needs a comment
// that passed summaryHasVoice and a label from makeLabel. If no play object or control can be
// made, the result is the text's bottom, so the comment is laid out as plain text.
double KNNNewsFeedCommentContent::placeVoice(const KNNNewsFeedComment& comment, double width, ui::View& superView) {
    const auto& voice = comment.voice();
    const auto item = comment.feedItem();
    // The feed item owns the voice, so every layout of the same item finds the one play object.
    const int64_t owner = item ? KLUtility::getInstanceAddress(item.get()) : KLUtility::getInstanceAddress(&comment);
    // The URL's hash together with the owner finds an existing play object. A new one is made only
    // when that lookup finds none, so laying the comment out again keeps using the object already
    // there.
    const std::string key = NSStringEx::md5(*voice->voiceUrl()).value_or("");
    const auto voices = KNNAudioPlayListManager::shareInstance();
    auto playObject = voices ? voices->getAudioPlayObjByKey(key, owner) : nullptr;
    if (!playObject) {
        playObject = KNNAudioPlayObject::objectWithInfo(owner, comment.userId(), voice);
        if (playObject) {
            playObject->audioId = comment.commentId();
        }
    }
    const gfx::Rect label = userName_->frame();
    const double bottom = std::floor(label.maxY());
    if (!playObject) {
        return bottom;
    }
    // The origin is relative to the text, so the label's position is added to it. The width must
    // be the one the height calculation used, or the button could wrap in one and not in the
    // other.
    const gfx::Point at = summaryVoiceOrigin(comment.content().get(), width);
    const gfx::Rect frame{label.x() + at.x, label.y() + at.y, kVoiceWidth, kVoiceHeight};
    if (audioStateControl_) {
        audioStateControl_->resetMembersWithAudioPlayObj(playObject);
        audioStateControl_->removeFromSuperview();
        audioStateControl_->setFrame(frame);
    } else {
        audioStateControl_ =
            KNNNewsFeedAudioStateControl::initWithPlayObject(playObject, KNNNewsFeedAudioStateControl::kComment, frame);
    }
    if (!audioStateControl_) {
        return bottom;
    }
    audioStateControl_->setFeedVoice(voice);
    audioStateControl_->setAudioSourceType(item ? item->ugcTypeWithNewsFeedType() : 0);
    superView.addSubview(audioStateControl_);
    return std::floor(frame.y() + kVoiceHeight);
}

// Makes the pieces in dependency order: the label fixes the origin, the voice button may move the
// bottom, and the time line goes last. Only the origin and width of the frame are used, as the
// height comes from the content. Null without a view to add to.
std::unique_ptr<KNNNewsFeedCommentContent>
KNNNewsFeedCommentContent::make(const gfx::Rect& frame, const KNNNewsFeedComment& comment, ui::View* superView) {
    if (!superView) {
        return nullptr;
    }
    auto content = std::make_unique<KNNNewsFeedCommentContent>();
    content->makeLabel(frame.origin, comment.content().get(), *superView);
    double bottom = std::floor(content->userName_->frame().maxY());
    if (summaryHasVoice(comment)) {
        bottom = content->placeVoice(comment, frame.width(), *superView);
    }
    content->placeTime(bottom, frame.width(), summaryTimeText(comment), *superView);
    return content;
}

// Builds a comment from plain strings instead of a model. The name is laid out first as a bold
// element, the content is made to continue where it ends, and the two are joined into one rich
// text for makeLabel. It has no voice button.
std::unique_ptr<KNNNewsFeedCommentContent>
KNNNewsFeedCommentContent::make(const gfx::Rect& frame, const std::string& userName, const std::string& content,
                                const std::string& time, bool isWhisper, ui::View* superView) {
    (void)isWhisper;
    if (!superView) {
        return nullptr;
    }
    KNNLayoutParams params;
    params.width = frame.width();
    params.fontKey = std::string(kSummaryCommentKey);
    params.boldFont = true;
    params.lineSpace = 5;
    auto name = std::make_shared<KNNElementText>();
    name->setStyle(1);
    name->setText(userName + ": ", params);
    KNNCustomRichText text;
    text.setFontKey(std::string(kSummaryCommentKey));
    text.setLineSpace(1);
    // Starts the content at the end of the name's last line. It has to be set before the text goes
    // in, or the content would be laid out from the left edge under the name.
    text.setOriginalPnt(name->lastLineTopRight());
    text.setClipType(1);
    text.setClipValue(3);
    text.setSkipType(0);
    if (!content.empty()) {
        text.setRichText(content, frame.width());
    }
    // The name goes in at index 0, ahead of the content, and the frame is then updated to take in
    // both. With empty content the name stands alone.
    text.insertRichElement(name, 0);
    text.updateFrame();
    auto made = std::make_unique<KNNNewsFeedCommentContent>();
    made->makeLabel(frame.origin, &text, *superView);
    made->placeTime(std::floor(made->userName_->frame().maxY()), frame.width(), time, *superView);
    return made;
}

// Shows another comment at the same origin, with a new text label and the existing time label.
void KNNNewsFeedCommentContent::setObject(const KNNNewsFeedComment& comment, ui::View* superView) {
    if (!superView) {
        return;
    }
    // Takes the width from the time label because frame_ holds the width of the last text, which
    // may be much narrower than the space available.
    const double width = commentTime_ ? commentTime_->frame().width() : frame_.width();
    makeLabel(frame_.origin, comment.content().get(), *superView);
    if (audioStateControl_) {
        audioStateControl_->removeFromSuperview();
    }
    placeTime(std::floor(userName_->frame().maxY()), width, summaryTimeText(comment), *superView);
}

// The count includes the user's own like, so one is taken off for the others: a count of 5 reads
// as the user and 4 more people. Expects at least 1, which setObject checks before calling.
std::string KNNNewsFeedCommentList::getLikeLabel(int32_t isLike, int64_t likeCount) {
    if (isLike != 0) {
        return likeCount == 1 ? std::string("我觉得赞!") : "我和" + countText(likeCount - 1) + "个人觉得赞!";
    }
    return countText(likeCount) + "个人觉得赞!";
}

// The height one comment takes, time line included, without making any view; 0 for null.
int32_t KNNNewsFeedCommentList::commentContentHeight(const KNNNewsFeedComment* comment, int32_t width) {
    if (!comment) {
        return 0;
    }
    const auto& text = comment->content();
    const double b = text ? text->height() : 0;
    if (!summaryHasVoice(*comment)) {
        // The 19 is the room for the gap and time line that placeTime adds under the text, so it
        // must follow any change to 1 + kTimeHeight there.
        return static_cast<int32_t>(std::floor(b)) + 19;
    }
    // The button's bottom, then the time line under it.
    return static_cast<int32_t>(std::floor(summaryVoiceOrigin(text.get(), width - 8).y + kSummaryVoiceHeight)) + 19;
}

// Height of the full layout with likes and counts. With content heights of 60 and 50 it is 60 + 33
// + 50 + 12 = 155; setObject reaches the same by starting at 33, adding 60, then 50 + 4, then 8.
// Without a first comment only the count line matters.
int32_t KNNNewsFeedCommentList::cellHeightWithData(const KNNFeedComments& comments, int64_t likeCount,
                                                   int32_t commentCount, int32_t width) {
    const auto [first, second] = shownPair(comments);
    if (!first) {
        return cellHeightWithCommentCount(commentCount, likeCount);
    }
    // Takes 8 off the width here and commentContentHeight another 8 for voice comments, which
    // equals the 16 placeComments takes off: 299 becomes 283 either way. The 33 is the counts
    // strip of 27 plus a gap of 6.
    int32_t height = commentContentHeight(first, width - 8) + 33;
    if (!second) {
        return height + 8;
    }
    return height + commentContentHeight(second, width - 8) + 12;
}

int32_t KNNNewsFeedCommentList::cellHeightWithData(const KNNFeedComments& comments, int64_t likeCount, int32_t width) {
    // The 0 and 1 stand in for the like and comment counts, which play no part in the height once
    // there is a first comment.
    return comments.empty() ? cellHeightWithCommentCount(0, likeCount) : cellHeightWithData(comments, 0, 1, width);
}

int32_t KNNNewsFeedCommentList::cellHeightWithCommentCount(int32_t commentCount, int64_t likeCount) {
    // 29 is what setObject gives for a counts strip without comments, 21 plus the bottom margin of
    // 8. With nothing to count the summary takes no room.
    return commentCount >= 1 || likeCount > 0 ? 29 : 0;
}

// Height of the layout without a counts strip, where the first comment starts 6 from the top.
// Content heights of 60 and 50 give 60 + 6 + 50 + 12 = 128, and a single one of 60 gives 74.
int32_t KNNNewsFeedCommentList::cellHeightWithData(const KNNFeedComments& comments, int32_t width) {
    const auto [first, second] = shownPair(comments);
    if (!first) {
        return 0;
    }
    const int32_t height = commentContentHeight(first, width - 8) + 6;
    return second ? height + commentContentHeight(second, width - 8) + 12 : height + 8;
}

// Used when a label is set up and again on a skin change, so both give the same look.
void KNNNewsFeedCommentList::setLabelProperty(ui::Label& label) {
    auto manager = KCResManager::sharedInstance();
    if (const auto colour = manager->colorForKey(kSummaryLabelKey)) {
        label.setTextColor(*colour);
    }
    label.setFont(labelFont());
    label.setBackgroundColor(gfx::Color::clearColor());
}

// Does nothing until placePanel has made the panel, which then calls it itself.
void KNNNewsFeedCommentList::applyPanelSkin() {
    if (!imgBackGround_) {
        return;
    }
    auto manager = KCResManager::sharedInstance();
    // Caps larger than the skin's picture would leave its corners as loose squares: keep one stretchable point.
    const auto panel = [](const gfx::ImagePtr& image) {
        const gfx::Size size = image->size();
        // Keeps at least one point between the caps: a picture 61 wide gets caps of 30 instead of
        // 40, leaving 1 to stretch. The max guards against negative caps for a picture narrower
        // than 1.
        const double side = std::max(0.0, std::min(40.0, (size.width - 1) / 2));
        const double edge = std::max(0.0, std::min(10.0, (size.height - 1) / 2));
        return image->resizable(gfx::EdgeInsets{edge, side, edge, side}, gfx::ResizingMode::Stretch);
    };
    if (const auto image = manager->imageForKey("news_feed_commentlist_bg")) {
        imgBackGround_->setImage(panel(image));
    }
    if (const auto image = manager->imageForKey("news_feed_commentlist_bg_hl")) {
        imgBackGround_->setHighlightedImage(panel(image));
    }
}

// Makes the panel once and moves it on later calls. The setObject methods call it before adding
// their other pieces, which therefore lie in front of it. The list must be held by a shared_ptr,
// since shared_from_this is used.
void KNNNewsFeedCommentList::placePanel(ui::View& superView) {
    if (!imgBackGround_) {
        imgBackGround_ = std::make_shared<KNNBackgroundImageView>();
        applyPanelSkin();
        imgBackGround_->setUserInteractionEnabled(true);
        // The list owns the panel and the panel owns this listener, so a strong pointer here would
        // form a cycle and keep both alive.
        std::weak_ptr<KNNNewsFeedCommentList> weak =
            std::static_pointer_cast<KNNNewsFeedCommentList>(shared_from_this());
        imgBackGround_->addListener([weak] {
            if (const auto list = weak.lock()) {
                list->bodyClicked();
            }
        });
    }
    imgBackGround_->setFrame({std::floor(frame().x()), std::floor(frame().y()), frame().width(), frame().height()});
    superView.addSubview(imgBackGround_);
}

// The panel is a sibling in the outer view and does not follow the list's frame, so both are set
// together.
void KNNNewsFeedCommentList::resize(double width, double height) {
    setFrame({frame().x(), frame().y(), width, height});
    if (imgBackGround_) {
        imgBackGround_->setFrame({std::floor(frame().x()), std::floor(frame().y()), width, height});
    }
}

// The x of 41 is also the width of the badge-only panel, which ends where this dot would start.
void KNNNewsFeedCommentList::placePoint(double x0, double y0, ui::View& superView) {
    if (!pointView_) {
        pointView_ = ui::ImageView::create();
        pointView_->setBackgroundColor(gfx::Color::clearColor());
        pointView_->setImage(KCResManager::sharedInstance()->imageForKey("news_status_separate_point"));
    }
    pointView_->setFrame({x0 + 41, y0 + 17, 2, 2});
    superView.addSubview(pointView_);
}

// Right-aligns the number and sets the icon beside it, using the list's width at the time of the
// call. countTop is the number's top, measured from the list's top.
void KNNNewsFeedCommentList::placeCount(int32_t count, double countTop, ui::View& superView) {
    auto manager = KCResManager::sharedInstance();
    const gfx::Font font = manager->fontForKey(kCompactCountKey).value_or(gfx::Font::systemFont(12));
    const std::string text = std::to_string(count);
    const double textWidth = gfx::TextMeasure::size(text, font, {frame().width(), 100}).width;
    const double x0 = std::floor(frame().x());
    const double y0 = std::floor(frame().y());
    if (!commentCntImage_) {
        commentCntImage_ = ui::ImageView::create();
        commentCntImage_->setUserInteractionEnabled(false);
        commentCntImage_->setImage(manager->imageForKey("news_status_comment_icon_hl"));
    }
    // With a width of 299 and a number 10 wide, the icon spans 267 to 279 and the number starts at
    // 281, leaving a gap of 2 between them and 8 at the right.
    commentCntImage_->setFrame({x0 + frame().width() - textWidth - 22, y0 + countTop + 2, 12, 12});
    superView.addSubview(commentCntImage_);
    if (!commentCnt_) {
        commentCnt_ = ui::Label::create();
    }
    commentCnt_->setBackgroundColor(gfx::Color::clearColor());
    commentCnt_->setFont(font);
    if (const auto colour = manager->colorForKey(kCompactCountKey)) {
        commentCnt_->setTextColor(*colour);
    }
    commentCnt_->setText(text);
    commentCnt_->setFrame({x0 + frame().width() - 8 - textWidth, y0 + countTop, textWidth, 12});
    superView.addSubview(commentCnt_);
}

void KNNNewsFeedCommentList::placeSeparator(const gfx::Rect& frame, ui::View& superView) {
    if (!separateLine_) {
        separateLine_ = ui::ImageView::create();
        separateLine_->setBackgroundColor(gfx::Color::clearColor());
        separateLine_->setImage(KCResManager::sharedInstance()->imageForKey("comment_separate_line"));
    }
    separateLine_->setFrame(frame);
    superView.addSubview(separateLine_);
}

// Replaces the shown comments and returns the bottom of the last one relative to y0, so callers
// add just their margin. Despite the names, oldestComment_ takes the list's first entry and
// newestComment_ the second; no times are compared.
double KNNNewsFeedCommentList::placeComments(const KNNFeedComments& comments, double top, double y0,
                                             ui::View& superView) {
    oldestComment_.reset();
    newestComment_.reset();
    const double x0 = std::floor(frame().x());
    const double width = frame().width();
    const auto [first, second] = shownPair(comments);
    double m = top - y0;
    if (!first) {
        return m;
    }
    // The 18 is a nominal height that make ignores. The real height is read back from the made
    // comment's frame, and the second comment is placed by it.
    oldestComment_ = KNNNewsFeedCommentContent::make({x0 + 8, top, width - 16, 18}, *first, &superView);
    m = std::floor(m + oldestComment_->frame().height());
    if (second) {
        newestComment_ = KNNNewsFeedCommentContent::make({x0 + 8, oldestComment_->frame().maxY() + 4, width - 16, 18},
                                                         *second, &superView);
        // Adds the same 4 that separates the second comment from the first; leaving it out would
        // make the panel end too early.
        m = std::floor(m + newestComment_->frame().height() + 4);
    }
    return m;
}

// The compact form with a dot and perhaps a number. Without comments the panel shrinks to 84 by
// 32.
void KNNNewsFeedCommentList::setObjectWithCommentCount(int32_t commentCount, ui::View* superView) {
    if (!superView) {
        return;
    }
    if (commentCount < 1) {
        resize(84, 32);
    }
    placePanel(*superView);
    placePoint(std::floor(frame().x()), std::floor(frame().y()), *superView);
    if (commentCount >= 1) {
        placeCount(commentCount, 12, *superView);
        resize(299, 32);
    }
}

// The form without counts: comments start 6 from the top and 8 is left below, as in the height
// method that takes only comments and width. An empty list leaves a strip 8 high.
void KNNNewsFeedCommentList::setObject(const KNNFeedComments& comments, int32_t commentsCnt, ui::View* superView) {
    (void)commentsCnt;
    if (!superView) {
        return;
    }
    placePanel(*superView);
    const double y0 = std::floor(frame().y());
    const double m = comments.empty() ? 0 : placeComments(comments, y0 + 6, y0, *superView);
    resize(frame().width(), m + 8);
}

// The compact form by feed type, with the comments below its number. Without a comment to show it
// is a 32 high badge, 41 wide for the plain kinds and 84 with the dot, and no number is placed.
void KNNNewsFeedCommentList::setObject(const KNNFeedComments& comments, int32_t commentsCnt, ui::View* superView,
                                       int32_t newsFeedType) {
    if (!superView) {
        return;
    }
    const bool badgeOnly =
        std::find(std::begin(kBadgeOnlyTypes), std::end(kBadgeOnlyTypes), newsFeedType) != std::end(kBadgeOnlyTypes);
    const double x0 = std::floor(frame().x());
    const double y0 = std::floor(frame().y());
    if (shownPair(comments).first == nullptr) {
        resize(badgeOnly ? 41 : 84, 32);
        placePanel(*superView);
        if (!badgeOnly) {
            placePoint(x0, y0, *superView);
        }
        return;
    }
    placePanel(*superView);
    if (!badgeOnly) {
        placePoint(x0, y0, *superView);
    }
    placeCount(commentsCnt, 10, *superView);
    placeSeparator({x0 + 8, y0 + 31, frame().width() - 16, 1}, *superView);
    // Comments start at 38, which is 6 below the separator's bottom edge at 32. The panel gets its
    // final height last, because it depends on the comments just placed.
    resize(frame().width(), placeComments(comments, y0 + 38, y0, *superView) + 8);
}

// The full form: likes on the left, comment count on the right, comments below. The local m is the
// height used so far from y0, and each part moves it on until the final resize adds the bottom
// margin.
void KNNNewsFeedCommentList::setObject(const KNNFeedComments& comments, int32_t commentsCnt, int64_t likeCount,
                                       int32_t isLike, ui::View* superView) {
    if (!superView) {
        return;
    }
    const double x0 = std::floor(frame().x());
    const double y0 = std::floor(frame().y());
    const double width = frame().width();
    placePanel(*superView);

    double m = 0;
    if (likeCount > 0 || commentsCnt >= 1) {
        if (likeCount > 0) {
            if (!likeCountLabel_) {
                likeCountLabel_ = ui::Label::create();
                setLabelProperty(*likeCountLabel_);
            }
            const std::string text = getLikeLabel(isLike, likeCount);
            const gfx::Size size = gfx::TextMeasure::size(text, labelFont(), {width, 100});
            likeCountLabel_->setText(text);
            likeCountLabel_->setFrame({x0 + 11, y0 + 10, size.width, size.height});
            superView->addSubview(likeCountLabel_);
        }
        if (commentsCnt >= 1) {
            if (!commentCnt_) {
                commentCnt_ = ui::Label::create();
            }
            // Set on every call, unlike for the like label, because placeCount shares this label
            // and may have given it the compact style.
            setLabelProperty(*commentCnt_);
            const std::string text = countText(commentsCnt) + "条评论";
            const gfx::Size size = gfx::TextMeasure::size(text, labelFont(), {width, 100});
            commentCnt_->setText(text);
            // Right-aligned with a margin of 11: at width 299, a text 50 wide starts 238 from the
            // list's left edge.
            commentCnt_->setFrame({std::floor(x0 + width - 11 - size.width), y0 + 10, size.width, size.height});
            superView->addSubview(commentCnt_);
        }
        // The line is drawn only between a comment count and actual comments. It sits at 26.5, so
        // the strip then counts as 27 high rather than 21, and the first comment starts at 33.
        if (commentsCnt >= 1 && !comments.empty()) {
            placeSeparator({x0 + 7, y0 + 26.5, width - 14, 1}, *superView);
            m = 27;
        } else {
            m = 21;
        }
    }
    if (!comments.empty()) {
        m = placeComments(comments, y0 + m + 6, y0, *superView);
    } else {
        // placeComments drops the previous comments itself, but it is not called for an empty
        // list, so they are released here.
        oldestComment_.reset();
        newestComment_.reset();
    }
    resize(width, m + 8);
}

void KNNNewsFeedCommentList::disableHighLighted() {
    if (imgBackGround_) {
        imgBackGround_->setHighlighted(false);
    }
}

// Reached from the panel's tap listener. The delegate is held weakly, so a tap after it has gone
// does nothing.
void KNNNewsFeedCommentList::bodyClicked() {
    if (auto delegate = delegate_.lock()) {
        delegate->commentListClickAction();
    }
}

// Updates only the pieces made so far; those made later read the current skin when they are
// created.
void KNNNewsFeedCommentList::changeSkinAction(KCResManager& manager) {
    applyPanelSkin();
    if (separateLine_) {
        separateLine_->setImage(manager.imageForKey("comment_separate_line"));
    }
    if (pointView_) {
        pointView_->setImage(manager.imageForKey("news_status_separate_point"));
    }
    if (commentCntImage_) {
        commentCntImage_->setImage(manager.imageForKey("news_status_comment_icon_hl"));
    }
    for (const auto& label : {likeCountLabel_, commentCnt_}) {
        if (label) {
            setLabelProperty(*label);
        }
    }
}
