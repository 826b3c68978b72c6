/*
 * Lays out the parts that feed rows have in common: a voice line with its play count, a place
 * line, the comment summary with the operation row, and the closing separator. The layout methods
 * that take a y return the y below what they placed, or the same y when they place nothing, so a
 * caller chains them down the row and ends with finishLayout, which fixes the cell's height.
 * Subviews are kept in members and reused between fills. Between fills the cell also reacts to
 * voice download notifications, to presses and to skin changes, and it hands photo and comment
 * taps to the delegate.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedBodyCell.h"

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNNewsFeedAudioStateControl.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoLayer.h"

#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/ViewController.h"

#include <cmath>

namespace {

constexpr std::string_view kPlayCountStyleKey = "_newsFeedAudioPlayCountLabel";
constexpr std::string_view kPlaceStyleKey = "_newsFeedPosition";

// A skin without a font or colour for the key leaves the label's present one in place; the
// background is cleared in either case.
void KNNFeedBodyCellStyleLabel(ui::Label& label, std::string_view key) {
    auto manager = KCResManager::sharedInstance();
    if (const auto font = manager->fontForKey(key)) {
        label.setFont(*font);
    }
    if (const auto colour = manager->colorForKey(key)) {
        label.setTextColor(*colour);
    }
    label.setBackgroundColor(gfx::Color::clearColor());
}

void KNNFeedBodyCellStylePlace(KNNCustomRichLabel& label) {
    auto manager = KCResManager::sharedInstance();
    label.setFont(manager->fontForKey(kPlaceStyleKey));
    label.setTextColor(manager->colorForKey(kPlaceStyleKey));
    label.setBackgroundColor(gfx::Color::clearColor());
}

} // namespace

KNNFeedBodyCell::~KNNFeedBodyCell() = default;

// A count of 12 gives "12次播放". Both the first fill and the later increments use it, so the two
// texts cannot differ.
std::string KNNFeedBodyCell::playCountText(int32_t count) {
    return std::to_string(count) + "次播放";
}

// The cell's frame goes along with the item, so the delegate knows where the commented row lies.
// Without a delegate the tap does nothing.
void KNNFeedBodyCell::commentButtonAction() {
    if (auto delegate = newsFeedTableCellDelegate()) {
        delegate->newsFeedTableCellActionCellFrame(static_cast<int32_t>(KNNFeedActionCode::Comment), newsFeedItem(),
                                                   frame());
    }
}

// Returns true only when the voice line is on screen, so the caller knows whether to leave room
// for it. The cell's item must already be set, since its feed and user ids identify the play
// object.
bool KNNFeedBodyCell::layoutVoice(const std::shared_ptr<KNNNewsFeedVoice>& voice, const gfx::Rect& voiceFrame,
                                  int sourceType, bool hideCount) {
    if (!voice || !voice->voiceUrl() || voice->voiceUrl()->empty()) {
        if (audioStateControl_) {
            audioStateControl_->removeFromSuperview();
        }
        if (playCountLable_) {
            playCountLable_->removeFromSuperview();
        }
        // Dropping both members, not just taking them off screen, also makes increasePlayCount
        // ignore notifications while no voice is shown, because it requires the label.
        audioStateControl_.reset();
        playCountLable_.reset();
        return false;
    }
    const auto& item = newsFeedItem();
    const std::string key = NSStringEx::md5(*voice->voiceUrl()).value_or("");
    // The feed id is the voice's owner: stable for the item, so a refilled cell finds the same play object.
    auto playObject = KNNAudioPlayListManager::shareInstance()->getAudioPlayObjByKey(key, item->feedId());
    // A play object the manager already holds carries on with its state; only a voice it does not
    // know gets a new one.
    if (!playObject) {
        playObject = KNNAudioPlayObject::objectWithInfo(item->feedId(), item->userId(), voice);
    }
    if (audioStateControl_) {
        // An existing control is pointed at the new play object before it is placed again, so a
        // reused cell does not show the state of the previous item's voice.
        audioStateControl_->resetMembersWithAudioPlayObj(playObject);
        audioStateControl_->removeFromSuperview();
    } else {
        audioStateControl_ = KNNNewsFeedAudioStateControl::initWithPlayObject(playObject);
    }
    if (!audioStateControl_) {
        return false;
    }
    audioStateControl_->setFeedVoice(voice);
    audioStateControl_->setAudioSourceType(sourceType);
    audioStateControl_->setFrame(voiceFrame);
    contentView()->addSubview(audioStateControl_);

    if (!playCountLable_) {
        playCountLable_ = ui::Label::create();
        playCountLable_->setTextAlignment(gfx::TextAlignment::Left);
        KNNFeedBodyCellStyleLabel(*playCountLable_, kPlayCountStyleKey);
    }
    // The count shares the voice control's top and is shifted right by a fixed offset, so it sits
    // beside the control whatever voiceFrame the caller chose.
    playCountLable_->setFrame({voiceFrame.x() + KNNFeedCellFrame::kPlayCountOffset, voiceFrame.y(),
                               KNNFeedCellFrame::kVoiceWidth, KNNFeedCellFrame::kVoiceHeight});
    playCount_ = voice->voicePlayCnt();
    playCountLable_->setText(playCountText(playCount_));
    // A voice nobody has played shows no count rather than a zero. The label is still laid out, so
    // the first play only has to unhide it.
    playCountLable_->setHidden(playCount_ < 1 || hideCount);
    contentView()->addSubview(playCountLable_);

    // The observer is bound weakly, so waiting for notifications does not keep the cell alive. The
    // cell has one token member, which each fill overwrites.
    playCountObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        KNNAudioPlayListManager::kBeginDownLoadingNotification,
        base::bindWeak(this, [](KNNFeedBodyCell& self, const base::Notification& notification) {
            self.increasePlayCount(notification);
        }));
    return true;
}

// Raises the shown count by one when a download begins for the voice on display. With a count of 4
// and a voice id of 34, a notification with audioId 34 and a positive ownerId gives "5次播放". The
// new number lives only in playCount_; the next layoutVoice takes the count from the voice again.
void KNNFeedBodyCell::increasePlayCount(const base::Notification& notification) {
    const base::Value* info = &notification.userInfo();
    std::shared_ptr<base::Value> posted = notification.objectAs<base::Value>();
    std::shared_ptr<const base::Value> postedConst = notification.objectAs<const base::Value>();
    // A value posted as the notification's object wins over its userInfo. Both the const and the
    // non-const type are tried, as the sender may have posted either.
    if (postedConst) {
        info = postedConst.get();
    } else if (posted) {
        info = posted.get();
    }
    if (!info->isDictionary()) {
        return;
    }
    // A missing or non-numeric id reads as 0 and is then rejected by the check for positive ids.
    const int64_t ownerId = info->find("ownerId").asInt64().value_or(0);
    const int64_t audioId = info->find("audioId").asInt64().value_or(0);
    const auto voice = shownVoice();
    if (ownerId <= 0 || audioId <= 0 || !voice || voice->voiceID() != audioId || !playCountLable_) {
        return;
    }
    ++playCount_;
    playCountLable_->setText(playCountText(playCount_));
    // Visibility is decided anew, because a count that has just gone from 0 to 1 was hidden until
    // now.
    playCountLable_->setHidden(hidesPlayCount());
}

// Returns y unchanged when there is no place name, so the next part closes the gap. Otherwise it
// returns the y below the line, including the gap above it. All three frames come from
// KNNFeedCellFrame::placeLine, which keeps the label, icon and button aligned.
double KNNFeedBodyCell::layoutPlace(const std::shared_ptr<KNNNewsFeedPlace>& place, double edge, double y) {
    if (!place || !place->name()) {
        return y;
    }
    const KNNPlaceLineLayout line = KNNFeedCellFrame::placeLine(place->name().get(), edge, bounds().width(), y);
    if (!locationLable_) {
        locationLable_ = KNNCustomRichLabel::create();
        locationLable_->setLineSpace(KNNNewsFeedPlace::kLineSpace);
        KNNFeedBodyCellStylePlace(*locationLable_);
        locationLable_->setDelegate(taps());
    }
    locationLable_->setRichData(place->name()->richData());
    locationLable_->setFrame(line.labelFrame);
    locationLable_->addTarget(shared_from_this(),
                              base::bindWeak(this, [](KNNFeedBodyCell& self) { self.locationButtonClickedAction(); }));
    if (!locationImage_) {
        locationImage_ = ui::ImageView::create();
        locationImage_->setBackgroundColor(gfx::Color::clearColor());
    }
    locationImage_->setImage(KCResManager::sharedInstance()->imageForKey("news_status_location_icon_hl"));
    locationImage_->setFrame(line.iconFrame);
    if (!locationButton_) {
        locationButton_ = ui::Button::create();
        locationButton_->setBackgroundColor(gfx::Color::clearColor());
        // The button and the label both lead to locationButtonClickedAction, so a tap on the name
        // and a tap beside it do the same.
        locationButton_->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(this, [](KNNFeedBodyCell& self, ui::Control&) { self.locationButtonClickedAction(); }));
    }
    locationButton_->setBackgroundImage(KCResManager::sharedInstance()->imageForKey("news_feed_link_bg"),
                                        ui::ControlStateHighlighted);
    locationButton_->setFrame(line.buttonFrame);
    contentView()->addSubview(locationLable_);
    contentView()->addSubview(locationImage_);
    // Added last so that it lies over the label and icon and its highlighted background covers the
    // line.
    contentView()->addSubview(locationButton_);
    return y + KNNFeedCellFrame::kPlaceGap + line.height();
}

// A footer without comment data is treated as an empty comment list, and the count and likes then
// decide whether the summary appears.
double KNNFeedBodyCell::layoutFooter(const KNNNewsFeedFooterParts& parts, double edge, double y, bool noShare) {
    return layoutFooter(parts.comments().value_or(KNNFeedComments{}), parts.commentsCount(), edge, y, noShare);
}

double KNNFeedBodyCell::layoutFooter(const KNNFeedComments& comments, int32_t commentsCount, double edge, double y,
                                     bool noShare) {
    // Rows of type 3 have neither summary nor operation row, so y passes through untouched.
    if (newsFeedCellType() == 3) {
        return y;
    }
    const auto& item = newsFeedItem();
    const double width = KNNFeedCellFrame::bodyWidth(bounds().width(), edge);
    // Any one of the three is enough. An item with likes but no comments still gets a summary, and
    // so does one whose count is positive while no comments came with it.
    if (!comments.empty() || item->like_count() > 0 || commentsCount > 0) {
        y += KNNFeedCellFrame::kCommentSummaryGap;
        const gfx::Rect summaryFrame(edge, y, width, 19);
        if (!commentList_) {
            commentList_ = KNNNewsFeedCommentList::create(summaryFrame);
            commentList_->setDelegate(std::dynamic_pointer_cast<KNNNewsFeedCommentListDelegate>(shared_from_this()));
        }
        commentList_->setFrame(summaryFrame);
        commentList_->setObject(comments, commentsCount, item->like_count(), item->is_like(), contentView().get());
        // The 19 points above are only a starting height. The real one is read back after
        // setObject has filled the list, so the order of these calls matters.
        y += commentList_->frame().height();
    }
    const gfx::Rect rowFrame(edge, y + KNNFeedCellFrame::kOperationRowGap, width,
                             KNNFeedCellFrame::kOperationRowHeight);
    auto delegate = taps();
    // Liking needs a non-empty gid and a row that may be shared. With noShare true the row has no
    // like button even when the gid is set.
    const bool withLike = !noShare && !item->gid().empty();
    // The present row is kept only if it has the same set of buttons; otherwise a new one is
    // built, with or without like.
    if (operation_ && operation_->serves(withLike, noShare)) {
        operation_->reuse(rowFrame, item->is_like(), delegate);
    } else if (withLike) {
        operation_ = KNNNewsFeedUserOperationView::create(rowFrame, item->is_like(), delegate);
    } else {
        operation_ = KNNNewsFeedUserOperationView::withoutLike(rowFrame, delegate, noShare);
    }
    contentView()->addSubview(operation_);
    return y + KNNFeedCellFrame::kOperationRowGap + KNNFeedCellFrame::kOperationRowHeight;
}

// Must be the last layout step, since it turns the final y into the cell's height. With a
// separator one point high, the height is y plus kBottomGap plus 1.
void KNNFeedBodyCell::finishLayout(double y) {
    y += KNNFeedCellFrame::kBottomGap;
    const auto& separator = separateLineIconView();
    // The feed-detail item (type 3) has no separator, as its row height counts none.
    if (displaySeparateLine() && separator && newsFeedCellType() != 3) {
        // Truncating could bring a height below one point down to 0, so 1 is the floor: 0.5 counts
        // as 1 and 2.6 as 2.
        const auto image = separator->image();
        // The separator's image is one point high in every skin; a missing image still counts the point.
        const double height = image ? std::max(1.0, std::trunc(image->size().height)) : 1.0;
        separator->setFrame({0, y, bounds().width(), height});
        contentView()->addSubview(separator);
        y += height;
    }
    gfx::Rect own = frame();
    own.size.height = y;
    setFrame(own);
}

// When the whole row becomes selected, the place button and comment list drop their own highlight,
// so only the row looks pressed. Deselecting needs no such step.
void KNNFeedBodyCell::setSelected(bool selected, bool animated) {
    KNNNewsFeedCell::setSelected(selected, animated);
    if (selected) {
        clearPressedLook();
    }
}

void KNNFeedBodyCell::setHighlighted(bool highlighted, bool animated) {
    KNNNewsFeedCell::setHighlighted(highlighted, animated);
    if (highlighted) {
        clearPressedLook();
    }
}

void KNNFeedBodyCell::clearPressedLook() {
    if (locationButton_) {
        locationButton_->setHighlighted(false);
    }
    if (commentList_) {
        commentList_->disableHighLighted();
    }
}

// Only parts that some fill has created are restyled; the others pick up the current skin when
// they are first made.
void KNNFeedBodyCell::changeSkinAction(KCResManager& manager) {
    KNNNewsFeedCell::changeSkinAction(manager);
    if (locationLable_) {
        KNNFeedBodyCellStylePlace(*locationLable_);
        locationLable_->setLinkColor(manager.colorForKey("_newsFeedShareAndCommentBtn"));
    }
    if (playCountLable_) {
        KNNFeedBodyCellStyleLabel(*playCountLable_, kPlayCountStyleKey);
    }
    if (audioStateControl_) {
        audioStateControl_->changeSkinAction(manager);
    }
    if (operation_) {
        operation_->changeSkin();
    }
}

// Hands the photo to the delegate with its frame in the coordinates of the parent controller's
// view. The frame stays empty when the photo has no superview, the cell is in no controller, or
// there is no parent with a loaded view, and the delegate is called even then.
void KNNFeedBodyCell::popupPhoto(const ui::ImageViewPtr& photo) {
    gfx::Rect fromFrame;
    if (photo && photo->superview()) {
        const auto screen = UIViewKNNavigation::viewController(*this);
        const auto parent = screen ? screen->parentViewController() : nullptr;
        // Checked before view() is used, so that asking for a frame does not itself cause the
        // parent's view to load.
        if (parent && parent->isViewLoaded()) {
            fromFrame = photo->superview()->convertRectTo(photo->frame(), parent->view().get());
        }
    }
    if (auto delegate = newsFeedTableCellDelegate()) {
        delegate->popupPhotoView(photo, fromFrame, newsFeedItem());
    }
}

void KNNFeedBodyCell::setHeaderAction(const std::string& action) {
    if (const auto& header = cellTitleControl(); header && header->titleCtl()) {
        header->titleCtl()->setAction(action);
    }
}

// Applies to types 0 and 1 only. The button shows just when the delegate confirms the member's own
// home; no delegate or no answer counts as no and hides it.
void KNNFeedBodyCell::hidePlusOutsideOwnHome() {
    if (newsFeedCellType() <= 1 && plusButton()) {
        const auto delegate = newsFeedTableCellDelegate();
        plusButton()->setHidden(!(delegate && delegate->checkIsMyHomePage().value_or(false)));
    }
}

// Photos of the row's body load first, then whatever the base class loads. A kind of row without
// photos returns null from loadedPhotos and goes straight to the base.
void KNNFeedBodyCell::loadMyImage() {
    if (auto* photos = loadedPhotos()) {
        photos->photoLazyLoad();
    }
    KNNNewsFeedCell::loadMyImage();
}

// The counterpart of loadMyImage, covering the same two sets of pictures, so a load begun there
// can be stopped here.
void KNNFeedBodyCell::cancelLoadMyImage() {
    if (auto* photos = loadedPhotos()) {
        photos->cancelPhotoLoad();
    }
    KNNNewsFeedCell::cancelLoadMyImage();
}
