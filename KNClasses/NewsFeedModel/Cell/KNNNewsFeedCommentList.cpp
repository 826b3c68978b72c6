/*
 * Lays out the comment summary of a feed row: the like text on the left, the comment count on the
 * right, a separator and up to two comments, all over a background panel. setObject adds the views
 * to the given superview, at positions counted from this list's own frame, and then sets that
 * frame's height to fit. cellHeightWithData works out the height from the data without creating
 * views, so its constants must follow the steps in setObject. A tap on the panel reaches the
 * delegate through a listener and bodyClicked.
 */
#include "KNClasses/NewsFeedModel/Cell/KNNNewsFeedCommentList.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::string_view kSummaryLabelKey = "_newsFeed_Comment_Like_Label_Font";
constexpr std::string_view kSummaryCommentKey = "_newsFeedComment";
constexpr std::string_view kCommentListTimeKey = "_newsFeedTimeAndDeviceDescribe";
constexpr double kSummaryVoiceWidth = 61;
constexpr double kSummaryVoiceHeight = 22.5;

// A voice counts only when it has a non-empty address; otherwise the comment is measured as text
// alone.
bool summaryHasVoice(const KNNNewsFeedComment& comment) {
    return comment.voice() && comment.voice()->voiceUrl() && !comment.voice()->voiceUrl()->empty();
}

double commentLineHeight() {
    const auto font = KCResManager::getInstance()->fontForKey(kSummaryCommentKey);
    return font ? font->lineHeight() : 0;
}

gfx::Font labelFont() {
    return KCResManager::getInstance()->fontForKey(kSummaryLabelKey).value_or(gfx::Font::systemFont(12));
}

std::string countText(int64_t count) {
    // Falls back to the plain digits when the formatter gives no result.
    return NSStringEx::formatStringWithCountNum(count).value_or(std::to_string(count));
}

// The two comments the summary shows, the same for layout and height: a longer list shows its first two.
std::pair<const KNNNewsFeedComment*, const KNNNewsFeedComment*> shownPair(const KNNFeedComments& comments) {
    // The pointers are borrowed from the list and valid only while it keeps its comments. A
    // missing entry is null.
    const KNNNewsFeedComment* first = !comments.empty() ? comments[0].get() : nullptr;
    const KNNNewsFeedComment* second = comments.size() > 1 ? comments[1].get() : nullptr;
    return {first, second};
}

} // namespace

void KNNBackgroundImageView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches, (void)event;
    touchesBegin_ = true;
    setHighlighted(true);
    setNeedsDisplay();
}

void KNNBackgroundImageView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    (void)touches, (void)event;
    // Any movement cancels the tap, because touchesEnded notifies the listeners only while this
    // flag is still set.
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
        // Works on a copy, so a listener that changes the list during the call doesn't invalidate
        // the loop.
        const auto listeners = listeners_;
        for (const auto& listener : listeners) {
            listener();
        }
    }
    touchesBegin_ = false;
    setHighlighted(false);
    setNeedsDisplay();
}

// Builds the text and the time line below it and adds both to the superview; without a superview
// there is nothing to build and the result is null. The text takes its size from the comment's
// measured content, so the given frame supplies the origin and the width of the time line, while
// its height isn't used.
std::unique_ptr<KNNNewsFeedCommentContent>
KNNNewsFeedCommentContent::make(const gfx::Rect& frame, const KNNNewsFeedComment& comment, ui::View* superView) {
    if (!superView) {
        return nullptr;
    }
    auto content = std::make_unique<KNNNewsFeedCommentContent>();
    auto manager = KCResManager::getInstance();
    const auto& text = comment.content();
    content->userName_ =
        KNNCustomRichLabel::create({frame.x(), frame.y(), text ? text->width() : 0, text ? text->height() : 0});
    content->userName_->setBackgroundColor(gfx::Color::clearColor());
    content->userName_->setTextColor(manager->colorForKey(kSummaryCommentKey));
    content->userName_->setFont(manager->fontForKey(kSummaryCommentKey));
    content->userName_->setBoldFont(manager->boldFontForKey(kSummaryCommentKey));
    content->userName_->setSkipType(0);
    content->userName_->setParseType(255);
    if (text) {
        content->userName_->setRichData(text->richData());
    }
    superView->addSubview(content->userName_);
    // Rounded down so that the time line starts on a whole point when the frame does: text from 10
    // to 40.6 gives 40, and the time starts at 41.
    const double bottom = std::floor(content->userName_->frame().maxY());

    content->commentTime_ = ui::Label::create({frame.x(), bottom + 1, frame.width(), kTimeHeight});
    content->commentTime_->setBackgroundColor(gfx::Color::clearColor());
    if (const auto font = manager->fontForKey(kCommentListTimeKey)) {
        content->commentTime_->setFont(*font);
    }
    if (const auto colour = manager->colorForKey(kCommentListTimeKey)) {
        content->commentTime_->setTextColor(*colour);
    }
    // A ready time string wins; otherwise a relative time is formatted from time() / 1000. If that
    // gives nothing, the label is empty.
    content->commentTime_->setText(
        !comment.timeString().empty()
            ? comment.timeString()
            : NSDateExt::stringForTimeRelativeForFeed(base::Date(static_cast<double>(comment.time() / 1000)))
                  .value_or(""));
    superView->addSubview(content->commentTime_);
    // The width is that of the text, not the width passed in. setObject stacks the next comment by
    // this height, which covers the text, a gap of 1 and the time line.
    content->frame_ = {frame.x(), frame.y(), content->userName_->frame().width(), bottom - frame.y() + 1 + kTimeHeight};
    return content;
}

// When the viewer likes the item, the count includes the viewer, who is taken off: 5 reads as "me
// and 4 others", and 1 as the viewer alone. Without the viewer's like, 5 is shown as 5. setObject
// calls this only for counts above 0.
std::string KNNNewsFeedCommentList::getLikeLabel(int32_t isLike, int64_t likeCount) {
    if (isLike != 0) {
        return likeCount == 1 ? std::string("我觉得赞!") : "我和" + countText(likeCount - 1) + "个人觉得赞!";
    }
    return countText(likeCount) + "个人觉得赞!";
}

int32_t KNNNewsFeedCommentList::commentContentHeight(const KNNNewsFeedComment* comment, int32_t width) {
    if (!comment) {
        return 0;
    }
    const auto& text = comment->content();
    const double b = text ? text->height() : 0;
    if (!summaryHasVoice(*comment)) {
        // Text height rounded down, plus 19 for the time line and its gap: 30.6 gives 49.
        return static_cast<int32_t>(std::floor(b)) + 19;
    }
    const double v = commentLineHeight();
    const gfx::Point last = text ? text->lastLineTopRight() : gfx::Point();
    // Right edge of the voice if it follows the last line of text, with a gap of 5. For a width of
    // 300 the limit is 292: text ending at 226 still fits, while 230 reaches 296 and moves the
    // voice to its own line.
    const double r = text ? last.x + kSummaryVoiceWidth + 5 : kSummaryVoiceWidth + 5;
    if (r > width - 8) {
        // The voice takes a line of its own below the text: 30.6 becomes 30 + 24.5, rounded down
        // to 54, plus 19 gives 73.
        return static_cast<int32_t>(std::floor(std::floor(b) + 24.5)) + 19;
    }
    const double start = text ? text->originalPnt().y : 0;
    // The voice is centred on the last text line and its lower edge sets the height, measured from
    // the text's own start. With last.y 20, line height 16 and start 0 that is 20 - 3.25 + 22.5 =
    // 39.25, so 39 + 19 = 58.
    return static_cast<int32_t>(std::floor(last.y - (kSummaryVoiceHeight - v) / 2 + kSummaryVoiceHeight - start)) + 19;
}

int32_t KNNNewsFeedCommentList::cellHeightWithData(const KNNFeedComments& comments, int64_t likeCount,
                                                   int32_t commentCount, int32_t width) {
    const auto [first, second] = shownPair(comments);
    if (!first) {
        // Without comments the row is 0 when there are no likes or comments to count, otherwise
        // 29: the 21 for the count line plus 8 below it, as in setObject.
        return commentCount < 1 && likeCount <= 0 ? 0 : 29;
    }
    // The 33 is the 27 down to the separator plus a gap of 6. A lone comment adds 8 below; a
    // second adds its own height and 12, which is the gap of 4 plus that 8. Heights of 49 and 60
    // give 49 + 33 + 60 + 12 = 154.
    int32_t height = commentContentHeight(first, width - 8) + 33;
    if (!second) {
        return height + 8;
    }
    return height + commentContentHeight(second, width - 8) + 12;
}

void KNNNewsFeedCommentList::setLabelProperty(ui::Label& label) {
    auto manager = KCResManager::getInstance();
    if (const auto colour = manager->colorForKey(kSummaryLabelKey)) {
        label.setTextColor(*colour);
    }
    label.setFont(labelFont());
    label.setBackgroundColor(gfx::Color::clearColor());
}

void KNNNewsFeedCommentList::applyPanelSkin() {
    if (!imgBackGround_) {
        return;
    }
    auto manager = KCResManager::getInstance();
    // Caps larger than the skin's picture would leave its corners as loose squares: keep one stretchable point.
    const auto panel = [](const gfx::ImagePtr& image) {
        const gfx::Size size = image->size();
        // At most 40 at the sides and 10 at top and bottom, but never more than leaves one point
        // to stretch: a picture 61 wide gets side caps of 30, one 200 wide gets 40. The outer max
        // keeps the caps from going negative for an empty picture.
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

// The caller sets this list's origin and width first; the height is worked out here and written
// back at the end. A null superview leaves everything as it was.
void KNNNewsFeedCommentList::setObject(const KNNFeedComments& comments, int32_t commentsCnt, int64_t likeCount,
                                       int32_t isLike, ui::View* superView) {
    if (!superView) {
        return;
    }
    const double x0 = std::floor(frame().x());
    const double y0 = std::floor(frame().y());
    const double width = frame().width();
    if (!imgBackGround_) {
        imgBackGround_ = std::make_shared<KNNBackgroundImageView>();
        applyPanelSkin();
        imgBackGround_->setUserInteractionEnabled(true);
        // The list owns the panel and the panel owns the listener, so a strong pointer here would
        // form a cycle and neither would be freed.
        std::weak_ptr<KNNNewsFeedCommentList> weak =
            std::static_pointer_cast<KNNNewsFeedCommentList>(shared_from_this());
        imgBackGround_->addListener([weak] {
            if (const auto list = weak.lock()) {
                list->bodyClicked();
            }
        });
    }
    // Added before the labels and comments so that they lie above it. The height is provisional
    // and is corrected once the content has been placed.
    imgBackGround_->setFrame({x0, y0, width, frame().height()});
    superView->addSubview(imgBackGround_);

    // Running height of the content, counted from y0.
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
                setLabelProperty(*commentCnt_);
            }
            const std::string text = countText(commentsCnt) + "条评论";
            const gfx::Size size = gfx::TextMeasure::size(text, labelFont(), {width, 100});
            commentCnt_->setText(text);
            // Aligned to the right with a margin of 11: a text 50 wide in a list 300 wide from 0
            // starts at 239.
            commentCnt_->setFrame({std::floor(x0 + width - 11 - size.width), y0 + 10, size.width, size.height});
            superView->addSubview(commentCnt_);
        }
        if (commentsCnt >= 1 && !comments.empty()) {
            if (!separateLine_) {
                separateLine_ = ui::ImageView::create();
                separateLine_->setBackgroundColor(gfx::Color::clearColor());
                separateLine_->setImage(KCResManager::getInstance()->imageForKey("comment_separate_line"));
            }
            separateLine_->setFrame({x0 + 7, y0 + 26.5, width - 14, 1});
            superView->addSubview(separateLine_);
            // With the separator at 26.5 the comments start counting from 27; with the count line
            // alone, 21 is enough.
            m = 27;
        } else {
            m = 21;
        }
    }
    oldestComment_.reset();
    newestComment_.reset();
    const auto [first, second] = shownPair(comments);
    if (first) {
        oldestComment_ = KNNNewsFeedCommentContent::make({x0 + 8, y0 + m + 6, width - 16, 18}, *first, superView);
        // Continues the sum that cellHeightWithData makes: 27 + 49 + 6 = 82 for a first comment 49
        // high, then 82 + 60 + 4 = 146 for a second of 60, and the closing 8 gives the same 154.
        m = std::floor(m + oldestComment_->frame().height() + 6);
    }
    if (first && second) {
        newestComment_ = KNNNewsFeedCommentContent::make({x0 + 8, oldestComment_->frame().maxY() + 4, width - 16, 18},
                                                         *second, superView);
        m = std::floor(m + newestComment_->frame().height() + 4);
    }
    // Writes the measured height back to the list, and the panel gets the same height so that it
    // covers the content exactly.
    setFrame({frame().x(), frame().y(), width, m + 8});
    imgBackGround_->setFrame({x0, y0, width, m + 8});
}

void KNNNewsFeedCommentList::disableHighLighted() {
    if (imgBackGround_) {
        imgBackGround_->setHighlighted(false);
    }
}

void KNNNewsFeedCommentList::bodyClicked() {
    // The delegate is held weakly; if it has gone, the tap does nothing.
    if (auto delegate = delegate_.lock()) {
        delegate->commentListClickAction();
    }
}

void KNNNewsFeedCommentList::changeSkinAction(KCResManager& manager) {
    applyPanelSkin();
    if (separateLine_) {
        separateLine_->setImage(manager.imageForKey("comment_separate_line"));
    }
    // Either label may still be null, as each is created only once its count is above zero.
    for (const auto& label : {likeCountLabel_, commentCnt_}) {
        if (label) {
            setLabelProperty(*label);
        }
    }
}
