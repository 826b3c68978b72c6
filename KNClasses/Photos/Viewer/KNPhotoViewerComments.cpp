/*
 * Runs the comment bar under the photo and the two screens opened from the viewer, the comment
 * list and the place page. Comments and likes go to the share when the photo was reached through
 * one, otherwise to the photo, and commentTarget puts that choice into the dictionary the bar
 * works on. update hands it to the bar, so it has to run when the shown photo or its like changes
 * elsewhere. Opening the list leaves its feed object in itemBase_; back flips to the photo again,
 * and update copies the like from that object.
 */
#include "KNClasses/Photos/Viewer/KNPhotoViewerComments.h"

#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewerHost.h"

#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

// Can be called repeatedly: an existing bar is kept. In landscape or without a photo nothing is
// built, so a later call in portrait has to make up for it; in plain mode there is no bar at all.
void KNPhotoViewerComments::buildIfNeeded() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    if (state.plainMode || bar_ || host_.landscape() || !state.currentPhotoItem()) {
        return;
    }
    KNBaseViewController& screen = host_.screen();
    const gfx::Rect bounds = screen.view()->bounds();
    // The top edge lies kBarVisibleHeight above the bottom of the screen, whatever the full
    // kBarHeight is.
    bar_ = KNMiniPublisherView::create(gfx::Rect(0, bounds.height() - kBarVisibleHeight, bounds.width(), kBarHeight),
                                       commentTypeForCurrentPhoto(), true, true);
    bar_->setMiniPublisherDelegate(weak_from_this());
    bar_->setParentControl(screen.sharedFromThis());
    bar_->setShowCommentCount(true);
    bar_->setNeedShowToolBar(true);
    // Starts hidden; the caption's layout decides whether it shows and where it stands.
    bar_->setFullHideState(true);
    screen.view()->addSubview(bar_);
    // The new bar knows only its comment type so far; this gives it the target and the tool bar.
    update();
}

void KNPhotoViewerComments::unload() {
    sequence_.check();
    if (bar_) {
        bar_->removeFromSuperview();
    }
    // With bar_ empty, buildIfNeeded can build a new one when the view is loaded again.
    bar_.reset();
}

// The order of the tests matters. For a share, a page as sharer comes first (3), then voice (12),
// then a page as the viewer's userId (3), and 14 is the rest. So a voice photo from a page's
// album, shared by an ordinary user, gives 12, and without the voice 3. For the photo itself a
// page wins over voice.
int KNPhotoViewerComments::commentTypeForCurrentPhoto() const {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    if (!photo) {
        return 1;
    }
    const bool voice = photo->voiceItem() != nullptr;
    if (state.isSharePhoto(*photo)) {
        if (KCUser::isPageUser(state.shareUid.value_or(0))) {
            return 3;
        }
        if (voice) {
            return 12;
        }
        return KCUser::isPageUser(state.userId) ? 3 : 14;
    }
    if (KCUser::isPageUser(photo->userId())) {
        return 1;
    }
    return voice ? 11 : 13;
}

// Empty without a photo, so looking up a key in it finds nothing. A share is named by id and
// user_id, a photo by pid, uid and isPage; the entries after that are common to both.
base::Dictionary KNPhotoViewerComments::commentTarget() const {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    base::Dictionary target;
    if (!photo) {
        return target;
    }
    const bool voice = photo->voiceItem() != nullptr;
    const bool share = state.isSharePhoto(*photo);
    if (share) {
        // Relies on isSharePhoto being true only when shareId is set, as it is read without a
        // check.
        target.set("id", base::Value(*state.shareId));
        target.set("user_id", base::Value(state.shareUid.value_or(0)));
    } else {
        const int64_t owner = photo->userId();
        target.set("pid", base::Value(photo->pid()));
        target.set("uid", base::Value(owner));
        target.set("isPage", base::Value(KCUser::isPageUser(owner)));
    }
    target.set("no_whisper", base::Value(state.noWhisper));
    target.set("type", base::Value(state.startSource == KNPhotoViewerState::kStartFromCollection ? "1" : "0"));
    target.set("password", base::Value(state.password.value_or("")));
    if (const auto privacy = photo->privacyLevel()) {
        target.set("privacy_level", base::Value(*privacy));
    }
    target.set("misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt, voice, 0)));
    // The like object is chosen in the same order as in onClickLikeButton, the share's first and
    // then the photo's. Both must agree, or a toggle would change a dictionary other than the one
    // the bar was given.
    if (share && state.shareLikeInfo.isDictionary()) {
        target.set("like", state.shareLikeInfo);
    } else if (photo->likeInfoDic().isDictionary()) {
        target.set("like", photo->likeInfoDic());
    } else if (!updateCommentCountFromNet_) {
        target.set("comment_count", base::Value(int64_t{photo->commentCount()}));
    }
    return target;
}

// Copies the like from the feed object the comment list was opened with into the stored
// dictionaries. It does nothing until a list has been opened for something that has a gid.
void KNPhotoViewerComments::refreshLikeFromItemBase() {
    KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    if (!photo || !itemBase_ || itemBase_->gid().empty()) {
        return;
    }
    // The like given or taken back in the comment list reaches the like object it was opened with.
    const auto refresh = [this](base::Value like) {
        // itemBase_ outlives the list, and the member may have paged on since. Comparing gids
        // keeps its like from landing on another photo. The photo and the share are tested
        // separately because each has its own like object.
        if (!like.isDictionary() || like.find("gid").asString().value_or("") != itemBase_->gid()) {
            return std::optional<base::Value>();
        }
        like.set("is_like", base::Value(int64_t{itemBase_->is_like()}));
        like.set("like_count", base::Value(itemBase_->like_count()));
        like.set("gid", base::Value(itemBase_->gid()));
        return std::optional<base::Value>(std::move(like));
    };
    if (auto like = refresh(photo->likeInfoDic())) {
        photo->setLikeInfoDic(std::move(*like));
    }
    if (state.isSharePhoto(*photo)) {
        if (auto like = refresh(state.shareLikeInfo)) {
            state.shareLikeInfo = std::move(*like);
        }
    }
}

// The statistics are prepared before the check for a bar, so they are set even when there is none;
// without a photo the owner in them is "0".
void KNPhotoViewerComments::update() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    if (state.plainMode) {
        return;
    }
    const auto photo = state.currentPhotoItem();
    statisticalParams_ = base::Dictionary{{"identifier", base::Value("reply")},
                                          {"extra1", base::Value(KNPageIdentity::pageIDWithSource(host_.screen()))},
                                          {"extra2", base::Value("0")},
                                          {"extra3", base::Value("0")},
                                          {"expand", base::Value(std::to_string(photo ? photo->userId() : 0))}};
    if (!bar_ || !photo) {
        return;
    }
    // Must come before commentTarget, which copies the like into the target; the other way round
    // the bar would show the old like.
    refreshLikeFromItemBase();
    const base::Dictionary target = commentTarget();
    bar_->setCommentType(commentTypeForCurrentPhoto());
    bar_->resetQuery(target);
    // The like and comment tool bar stands for the photo (or the share) while the bar is collapsed.
    bar_->buildCommentToolBar(target.find("like"));
    host_.adjustBottomView(false);
}

void KNPhotoViewerComments::updateCommentCountCompletion(KNMiniPublisherView& bar) {
    sequence_.check();
    // The share's comments are not the photo's.
    const KNPhotoViewerState& state = host_.state();
    if (const auto photo = state.currentPhotoItem(); photo && !state.isSharePhoto(*photo)) {
        // Kept on the photo so that commentTarget can hand it out when the member pages back.
        photo->setCommentCount(bar.commentNum());
    }
}

// Records the sending for the statistics, from what update prepared rather than from the
// arguments. Nothing is recorded before the first update, as the identifier is still empty.
void KNPhotoViewerComments::onClickMiniPublisherSendButton(const base::Dictionary&, const base::Dictionary&) {
    sequence_.check();
    const std::string identifier(statisticalParams_.find("identifier").asString().value_or(""));
    if (identifier.empty()) {
        return;
    }
    base::Array extras;
    for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
        // update sets extra1 to extra3 only, so the last two go out as "0" and the record has five
        // values in a fixed order.
        extras.emplace_back(std::string(statisticalParams_.find(key).asString().value_or("0")));
    }
    const auto expand = statisticalParams_.find("expand").asString();
    const auto statistician = KNStatistician::sharedStatistican();
    statistician->addRecordWithIdentifier(identifier, extras,
                                          expand ? std::optional<std::string_view>(*expand) : std::nullopt, false);
    statistician->addAtRecordWithClass(host_.screen(), atFriendsInfo_);
    // Cleared so that the friends named in this comment are not recorded again with the next one.
    atFriendsInfo_.clear();
}

// Keeps the chosen friends until the comment is sent. A new choice replaces the earlier one, and a
// call with dismissed false changes nothing.
bool KNPhotoViewerComments::atFriendFinished(const base::Array& friends, bool dismissed) {
    sequence_.check();
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

// Brings the stored like in line with the button; the bar itself is not touched here.
void KNPhotoViewerComments::onClickLikeButton(bool liked) {
    sequence_.check();
    KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    if (!photo) {
        return;
    }
    const auto toggled = [liked](base::Value like) {
        const int64_t count = like.find("like_count").asInt64().value_or(0);
        like.set("is_like", base::Value(int64_t{liked ? 1 : 0}));
        // A count of 5 becomes 6 or 4. A missing count is taken as 0, and taking a like back at 0
        // leaves it at 0.
        like.set("like_count", base::Value(liked ? count + 1 : std::max<int64_t>(count - 1, 0)));
        return like;
    };
    // The bar liked what it was given: the share's like object for the photo reached through a share, which
    // keeps it when the member pages away and back.
    if (state.isSharePhoto(*photo) && state.shareLikeInfo.isDictionary()) {
        state.shareLikeInfo = toggled(state.shareLikeInfo);
    } else if (photo->likeInfoDic().isDictionary()) {
        photo->setLikeInfoDic(toggled(photo->likeInfoDic()));
    }
}

void KNPhotoViewerComments::pullDownFinished() {
    sequence_.check();
    host_.adjustBottomView(false);
}

void KNPhotoViewerComments::onClickMoreButton() {
    sequence_.check();
    host_.showMoreActionSheet();
}

void KNPhotoViewerComments::onClickShareButton() {
    sequence_.check();
    KNActionLogManager::sharedInstance()->addAnActionWithHtf("10316");
    host_.sharePhoto();
}

// The viewer's gestures stay off until miniPublishEndRecord turns them on again, so the two calls
// have to come in pairs.
void KNPhotoViewerComments::miniPublishBeginRecord() {
    sequence_.check();
    host_.setGesturesEnabled(false);
}

void KNPhotoViewerComments::miniPublishEndRecord() {
    sequence_.check();
    host_.setGesturesEnabled(true);
}

// Opens the comment list on a feed object made up for the shown photo or share. The photo, the
// navigation controller and the list provider must all be there, or the tap does nothing.
void KNPhotoViewerComments::onClickCommentCountButton() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    const auto navigation = host_.screen().navigationController();
    const auto lists = KNFeedCommentLists::get();
    if (!photo || !navigation || !lists) {
        return;
    }
    const KNPhotoItem& item = *photo;
    if (item.voiceItem()) {
        // Stopped only when the photo has a voice.
        AudioManager::sharedInstance()->stopPlay();
    }
    // The list comments on what the bar comments on: the share the viewer was opened through, or the photo.
    std::shared_ptr<KNNNewsFeedItemBase> feed;
    if (state.isSharePhoto(item)) {
        auto shared = std::make_shared<KNNSharedPhotoFeedItem>(KCUser::isPageUser(item.userId()) ? 2004 : 103);
        shared->setUserId(state.shareUid.value_or(0));
        shared->setFeedSourceId(*state.shareId);
        shared->setVoice(item.voiceItem());
        feed = shared;
    } else {
        auto single = std::make_shared<KNNPhotoFeedItem>(701);
        single->setUserId(item.userId());
        single->setFeedSourceId(item.pid());
        single->setVoice(item.voiceItem());
        feed = single;
    }
    // Taken from commentTarget so that the list starts with the same like as the bar. Without a
    // like object the gid is empty, and refreshLikeFromItemBase later leaves everything as it is.
    const base::Value like = commentTarget().find("like");
    feed->setGid(std::string(like.find("gid").asString().value_or("")));
    feed->setIs_like(static_cast<int32_t>(like.find("is_like").asInt64().value_or(0)));
    feed->setLike_count(like.find("like_count").asInt64().value_or(0));
    // Kept after the list closes: update reads the like from it on the way back.
    itemBase_ = feed;
    auto list = lists->withoutFeed(feed, state.password);
    if (!list) {
        return;
    }
    pushed_ = list;
    navigation->view()->setBackgroundColor(gfx::Color::blackColor());
    pushFlipping(list);
}

// Opens the page of the photo's place. It needs a place on the photo, a default host and portrait.
void KNPhotoViewerComments::lsbAction() {
    sequence_.check();
    const KNPhotoViewerState& state = host_.state();
    const auto photo = state.currentPhotoItem();
    const auto navigation = host_.screen().navigationController();
    const auto& host = TesselSettings::shareInstance().defaultHost();
    if (!photo || !navigation || !host || host_.landscape()) {
        return;
    }
    const KNPhotoItem& item = *photo;
    if (!item.lbsItem()) {
        return;
    }
    // For user 12, place 34 and a noWhisper of "0" the path is
    // /place/poi/12/34?no_feed=1&no_whisper=0.
    const std::string url = "http://" + *host + "/place/poi/" + std::to_string(item.userId()) + "/" +
                            std::to_string(item.lbsItem()->lbsId()) + "?no_feed=1&no_whisper=" + state.noWhisper;
    pushed_ = std::make_shared<KNTesViewController>(url);
    pushFlipping(pushed_);
}

// Shared by the comment list and the place page, so both turn over and come back in the same way.
void KNPhotoViewerComments::pushFlipping(const std::shared_ptr<ui::ViewController>& screen) {
    const auto navigation = host_.screen().navigationController();
    if (!navigation || !screen) {
        return;
    }
    // The screen turns up on the back of the photo, and its back button turns it over again.
    ui::View::transition(navigation->view(), kFlipDuration, ui::AnimationOptionTransitionFlipFromRight,
                         [&] { navigation->pushViewController(screen, false); });
    if (const auto bar = KNNavigationController::navBarOf(*screen)) {
        const auto& back = bar->backButton();
        // The navigation controller's own action is taken off the back button first; otherwise a
        // tap would run it beside back. A screen without a navigation bar keeps its own way back.
        back->removeTarget(navigation.get(), ui::ControlEventAllEvents);
        back->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(weak_from_this(), [](KNPhotoViewerComments& comments, ui::Control&) { comments.back(); }));
    }
}

// When the viewer is already on top this does nothing, so a second tap on the back button cannot
// pop the viewer itself.
void KNPhotoViewerComments::back() {
    sequence_.check();
    const auto navigation = host_.screen().navigationController();
    if (!navigation || navigation->topViewController().get() == &host_.screen()) {
        return;
    }
    ui::View::transition(navigation->view(), kFlipDuration, ui::AnimationOptionTransitionFlipFromLeft, [&] {
        // The count comes from the server now, and the like from what the list did with it.
        updateCommentCountFromNet_ = true;
        // The flag is set before this call because commentTarget reads it. Both come before the
        // pop, so the bar is up to date when the photo's side turns up; the pop is not animated,
        // as the flip is the animation.
        update();
        navigation->popViewControllerAnimated(false);
    });
}
