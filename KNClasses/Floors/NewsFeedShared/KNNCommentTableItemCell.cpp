/*
 * Draws one comment as a table row: head picture, rich text, optional voice control, time, whisper
 * mark and reply button. setObject clears the row and rebuilds it from the comment, with the
 * height taken from cellHeight, the same sum a table can ask for beforehand. placeVoiceControl
 * repeats the fit test of cellHeight, so the two must change together or the control will not
 * match the room kept for it. Taps on the head, a name or the button go to the weakly held
 * delegate.
 */
#include "KNClasses/Floors/NewsFeedShared/KNNCommentTableItemCell.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "KLBaseLibs/KLUtility.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayObject.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

#include <cmath>

namespace {

constexpr std::string_view kCommentTextKey = "_newsFeedShareLinkTarget";
constexpr std::string_view kCommentTimeKey = "_newsFeedTimeAndDeviceDescribe";

// A voice without a URL, or with an empty one, counts as no voice for both the height and the
// control.
bool commentHasVoice(const KNNCommentItem& comment) {
    return comment.voice() && comment.voice()->voiceUrl() && !comment.voice()->voiceUrl()->empty();
}

} // namespace

// The cell has to live in a shared_ptr, because setObject calls shared_from_this to become the
// label's delegate.
std::shared_ptr<KNNCommentTableItemCell> KNNCommentTableItemCell::create(const std::string& identifier) {
    return std::make_shared<KNNCommentTableItemCell>(identifier);
}

KNNCommentTableItemCell::KNNCommentTableItemCell(const std::string& identifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, identifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

// The table is not used, which is why setObject may pass nullptr. A text 40.3 high without a voice
// gives 40 + 36 = 76.
double KNNCommentTableItemCell::cellHeight(ui::TableView* table, const KNNCommentItem& comment) {
    (void)table;
    const auto& content = comment.content();
    double h = content ? std::floor(content->height()) : 0;
    if (commentHasVoice(comment)) {
        const auto font = KCResManager::sharedInstance()->fontForKey(kCommentTextKey);
        // Half of what the control is taller than a text line; moving it up by this centres it on
        // the last line.
        const double half = (kVoiceHeight - (font ? font->lineHeight() : 0)) * 0.5;
        const gfx::Point last = content ? content->lastLineTopRight() : gfx::Point();
        if (last.x + kVoiceWidth + 5 > KNNCommentItem::kTextWidth) {
            // The control gets a line of its own below the text: a text height of 40 becomes 64
            // after rounding down, and the row 100.
            h = std::floor(h + 24.5);
        } else {
            // The control shares the last line, so the height runs to its bottom edge, measured
            // from the text's original point.
            h = std::floor(last.y + kVoiceHeight - (content ? content->originalPnt().y : 0) - half);
        }
    }
    // The 36 points hold the 8 above the text, a gap of 6, the 14 of the time line and 8 below it.
    return h + 36;
}

void KNNCommentTableItemCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // Dropping the view makes the next setObject build a fresh head picture with its own tap
    // target.
    headImageView_.reset();
}

void KNNCommentTableItemCell::setObject(const std::shared_ptr<KNNCommentTableItem>& item) {
    // Clearing comes before the null check, so a row given no comment shows no content left from
    // its earlier use.
    contentView()->removeAllSubviews();
    if (!item || !item->commentItem()) {
        return;
    }
    commentItem_ = item->commentItem();
    auto manager = KCResManager::sharedInstance();
    // Background, divider, time line and button are all placed from this one height.
    const double height = cellHeight(nullptr, *commentItem_);

    auto background = ui::View::create({0, 0, bounds().width(), height});
    background->setBackgroundColor(manager->colorForKey("_comment_cell_bg_color").value_or(gfx::Color::whiteColor()));
    auto divider = ui::View::create({5, height - 1, 310, 1});
    divider->setBackgroundColor(manager->colorForKey("_newsFeedDivider").value_or(gfx::Color::lightGrayColor()));
    background->addSubview(divider);
    setBackgroundView(background);

    if (!headImageView_) {
        headImageView_ = KNUserHead::create({10, 8, 35, 35});
        headImageView_->setUserInteractionEnabled(true);
        headImageView_->setBackgroundColor(gfx::Color::clearColor());
        // The handler is bound weakly, as the cell owns the view and a strong reference back would
        // keep both alive.
        UIImageViewWebCache::addTargetForTouch(
            headImageView_, base::bindWeak(this, [](KNNCommentTableItemCell& cell, ui::TapGestureRecognizer&) {
                cell.headImageClicked();
            }));
    }
    headImageView_->setImageWithResetURL(commentItem_->head_url(), {}, manager->imageForKey("main_head_profile"));
    contentView()->addSubview(headImageView_);

    const auto& content = commentItem_->content();
    contentLabel_ =
        KNNCustomRichLabel::create({kTextX, 8, content ? content->width() : 0, content ? content->height() : 0});
    contentLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentLabel_->setTextColor(manager->colorForKey(kCommentTextKey));
    contentLabel_->setFont(manager->fontForKey(kCommentTextKey));
    // The commenter's name is drawn in the bold face.
    contentLabel_->setBoldFont(manager->boldFontForKey(kCommentTextKey));
    contentLabel_->setLineSpace(2);
    contentLabel_->setHighlightBgColor(manager->colorForKey("_customTextHighlightBgColor"));
    contentLabel_->setLinkColor(manager->colorForKey("_newsFeedShareAndCommentBtn"));
    // A whisper uses the same parse type 6 as KNNCommentItem used for its layout, so that label
    // and item agree.
    contentLabel_->setParseType(commentItem_->whisper() ? 6 : 255);
    contentLabel_->setDelegate(std::dynamic_pointer_cast<KNNCustomRichLabelDelegate>(shared_from_this()));
    if (content) {
        // The label takes over the data laid out in the comment item instead of parsing the text
        // again.
        contentLabel_->setRichData(content->richData());
    }
    contentView()->addSubview(contentLabel_);
    // Must follow setRichData, since the position is read from the label's last line.
    placeVoiceControl();

    // The time line sits under the text, with the whisper mark after it.
    const double timeY = std::floor(height - 36 + 8) + 6;
    timeLabel_ = ui::Label::create({kTextX, timeY, 150, 14});
    timeLabel_->setBackgroundColor(gfx::Color::clearColor());
    if (const auto font = manager->fontForKey(kCommentTimeKey)) {
        timeLabel_->setFont(*font);
    }
    if (const auto colour = manager->colorForKey(kCommentTimeKey)) {
        timeLabel_->setTextColor(*colour);
    }
    timeLabel_->setText(NSDateExt::stringForTimeRelativeForFeed(commentItem_->time()).value_or(""));
    // Shrinks the label to its text, as the whisper icon is placed from its right edge.
    timeLabel_->sizeToFit();
    contentView()->addSubview(timeLabel_);
    if (commentItem_->whisper()) {
        whisperIcon_ = ui::ImageView::create({timeLabel_->frame().maxX() + 6, timeY + 1, 12, 12});
        whisperIcon_->setImage(manager->imageForKey("lock_icon"));
        contentView()->addSubview(whisperIcon_);
        whisperLabel_ = ui::Label::create({whisperIcon_->frame().maxX() + 3, timeY, 70, 14});
        whisperLabel_->setFont(gfx::Font::systemFont(12));
        whisperLabel_->setTextColor(gfx::Color(161 / 255.0, 16 / 255.0, 1 / 255.0, 1));
        whisperLabel_->setBackgroundColor(gfx::Color::clearColor());
        whisperLabel_->setText("悄悄话");
        contentView()->addSubview(whisperLabel_);
    } else {
        whisperLabel_.reset();
    }

    // The button and its target are made once and kept over reuse; adding the target on each
    // refill would risk repeated calls for one tap.
    if (!commentButton_) {
        commentButton_ = ui::Button::create();
        commentButton_->setBackgroundColor(gfx::Color::clearColor());
        commentButton_->setImageEdgeInsets({0, 3, 0, 0});
        commentButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNNCommentTableItemCell& cell, ui::Control&) { cell.commentButtonAction(); }));
    }
    commentButton_->setImage(manager->imageForKey("message_icon"), ui::ControlStateNormal);
    // Sits at the right edge, centred in height: a row of 76 puts it at 11.
    commentButton_->setFrame({bounds().width() - 45, std::floor((height - 54) / 2), 45, 54});
    contentView()->addSubview(commentButton_);
}

void KNNCommentTableItemCell::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    if (auto delegate = delegate_.lock()) {
        delegate->commentNameClickAction(user);
    }
}

void KNNCommentTableItemCell::headImageClicked() {
    // The delegate is locked for the length of the call and may be gone already; then the tap does
    // nothing.
    if (auto delegate = delegate_.lock(); delegate && commentItem_) {
        delegate->headerClickAction(commentItem_);
    }
}

void KNNCommentTableItemCell::commentButtonAction() {
    if (auto delegate = delegate_.lock(); delegate && commentItem_) {
        delegate->replyCommentButtonAction(commentItem_, *this);
    }
}

void KNNCommentTableItemCell::placeVoiceControl() {
    // Nothing has to be taken down here, as setObject has already emptied the content view.
    if (!commentHasVoice(*commentItem_)) {
        return;
    }
    const auto font = KCResManager::sharedInstance()->fontForKey(kCommentTextKey);
    const double half = (kVoiceHeight - (font ? font->lineHeight() : 0)) * 0.5;
    const double h = contentLabel_->frame().height();
    const gfx::Point last = contentLabel_->lastLineTopRight();
    double x = kTextX;
    // The starting position is a line of its own, 2 points below the text, which itself begins at
    // 8.
    double y = std::floor(h + 8 + 2);
    // Behind the last line when it fits there, else on a line of its own.
    if (last.x + kVoiceWidth + 5 <= KNNCommentItem::kTextWidth) {
        // The line's end is relative to the label, so the label's own offset of kTextX and 8 is
        // added, with 5 points between text and control.
        x = std::floor(last.x + kTextX + 5);
        y = std::floor(last.y + 8 - half);
    }
    const auto& voice = commentItem_->voice();
    // The play object is looked up by the hash of the voice URL together with the owner.
    const std::string key = NSStringEx::md5(*voice->voiceUrl()).value_or("");
    // The comment item is the voice's owner, so a refilled cell finds the same play object.
    const int64_t owner = KLUtility::getInstanceAddress(commentItem_.get());
    const auto voices = KNNAudioPlayListManager::shareInstance();
    auto playObject = voices ? voices->getAudioPlayObjByKey(key, owner) : nullptr;
    if (!playObject) {
        // Made only when the list manager has none for this key and owner. The user id was written
        // from a 64-bit number, so atoll reads it back unchanged.
        playObject = KNNAudioPlayObject::objectWithInfo(owner, std::atoll(commentItem_->user_id().c_str()), voice);
        if (playObject) {
            playObject->audioId = commentItem_->itemId();
        }
    }
    if (!playObject) {
        return;
    }
    const gfx::Rect frame{x, y, kVoiceWidth, kVoiceHeight};
    // A reused cell keeps its control and points it at the new play object; the first voice shown
    // creates it.
    if (audioStateControl_) {
        audioStateControl_->setFrame(frame);
        audioStateControl_->resetMembersWithAudioPlayObj(playObject);
        audioStateControl_->removeFromSuperview();
    } else {
        audioStateControl_ =
            KNNNewsFeedAudioStateControl::initWithPlayObject(playObject, KNNNewsFeedAudioStateControl::kComment, frame);
    }
    if (!audioStateControl_) {
        return;
    }
    // Voice and source type are set on both paths, so a reused control does not keep those of the
    // comment before.
    audioStateControl_->setFeedVoice(voice);
    audioStateControl_->setAudioSourceType(commentItem_->ugcType());
    contentView()->addSubview(audioStateControl_);
}
