/*
 * Runs the comment bar under a blog post and keeps the page's scroll position in step with it. A
 * set of params builds or refreshes the bar. When editing begins, the scroll offset is saved, a
 * transparent view goes in beneath the bar and the navigation's pan type changes; the pull-up step
 * then scrolls the post's end to the bar, and the pull-down steps undo all this. Like data lives
 * in likeInfoDic_, goes out to the comment list in a shared feed item and is copied back when the
 * reader returns. The host is held weakly, so methods look it up afresh and stop early when it is
 * gone.
 */
#include "KNClasses/Tessel/KNNativeBlogPlugIn.h"

#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"

#include "platform/base/WeakCallback.h"

#include "platform/ui/Keyboard.h"

#include <algorithm>

namespace {

// Returns the first of the three keys with a non-null value. Only null counts as absent, so a
// "rid" of 0 still marks the params as a reply.
std::optional<std::string> knNativeBlogReplyKey(const base::Dictionary& params) {
    for (const std::string_view key : {"rid", "re_id", "reUserId"}) {
        if (!params.find(key).isNull()) {
            return std::string(key);
        }
    }
    return std::nullopt;
}

} // namespace

// The pan type is read here, before editing changes it, so that pullDownFinished can put it back.
// That works only if the host's screen is already inside a KNNavigationController; otherwise
// usedPanType_ keeps its initial value.
KNNativeBlogPlugIn::KNNativeBlogPlugIn(const std::shared_ptr<KNNativeBlogPlugInHost>& controller,
                                       std::optional<base::Value> settings)
    : controller_(controller), settings_(std::move(settings)) {
    const auto reader = controller ? controller->hostScreen() : nullptr;
    if (const auto navigation =
            reader ? std::dynamic_pointer_cast<KNNavigationController>(reader->navigationController()) : nullptr) {
        usedPanType_ = navigation->panGestureType();
    }
}

std::shared_ptr<ui::ViewController> KNNativeBlogPlugIn::screen() const {
    const auto host = controller_.lock();
    return host ? host->hostScreen() : nullptr;
}

std::shared_ptr<ui::ScrollView> KNNativeBlogPlugIn::scrollView() const {
    const auto host = controller_.lock();
    return host ? host->hostScrollView() : nullptr;
}

double KNNativeBlogPlugIn::contentHeight() const {
    const auto scroll = scrollView();
    return scroll ? scroll->contentSize().height : 0;
}

// Height left for the post between the fixed allowances, the bar and the keyboard. With a 568
// point screen, a 48 point bar and a 216 point keyboard it gives 568 - 20 - 44 - 48 - 216 + 4 =
// 244. A hidden keyboard or a missing bar counts as 0.
double KNNativeBlogPlugIn::currentScreenHeight() const {
    const double keyboard =
        ui::Keyboard::sharedInstance().isVisible() ? ui::Keyboard::sharedInstance().frame().height() : 0;
    return UIDeviceIdentifierAddition::mainScreenHeight() - 20 - 44 -
           (miniPublisher_ ? miniPublisher_->visibleHeight() : 0) - keyboard + 4;
}

void KNNativeBlogPlugIn::setNavigationPanType(int32_t type) const {
    const auto reader = screen();
    if (const auto navigation =
            reader ? std::dynamic_pointer_cast<KNNavigationController>(reader->navigationController()) : nullptr) {
        navigation->setPanGestureType(type);
    }
}

void KNNativeBlogPlugIn::createMiniPublisher(const base::Dictionary& params) {
    sequence_.check();
    if (!controller_.lock()) {
        return;
    }
    initTransparentView();
    transparentView_->setNewsFeedTop(params.find("offset_top").asDouble().value_or(0));
    const base::Value& bottom = params.find("offset_bottom");
    // A missing "offset_bottom" means the whole post, while a value that is present but not a
    // number becomes 0.
    transparentView_->setNewsFeedBottom(bottom.isNull() ? contentHeight() : bottom.asDouble().value_or(0));
    resetMiniPublisher(params);
}

void KNNativeBlogPlugIn::resetMiniPublisher(const base::Dictionary& params) {
    sequence_.check();
    const auto reader = screen();
    if (!reader || !reader->view()) {
        return;
    }
    // Replaced on each call, even by an empty dictionary, so likes from earlier params never
    // linger.
    likeInfoDic_ = params.find("like").isDictionary() ? params.find("like").asDictionary() : base::Dictionary{};
    const int commentType = static_cast<int>(params.find("comment_type").asInt64().value_or(0));
    // A bar of the same comment type is reused, which keeps the text typed into it; another type
    // needs a newly built bar.
    if (miniPublisher_ && miniPublisher_->commentType() == commentType) {
        miniPublisher_->resetQuery(params);
        miniPublisher_->setHidden(false);
        miniPublisher_->setAlpha(1);
    } else {
        if (miniPublisher_) {
            miniPublisher_->removeFromSuperview();
        }
        miniPublisher_ = KNMiniPublisherView::create({0, UIDeviceIdentifierAddition::mainScreenHeight() - 20 - 48,
                                                      UIDeviceIdentifierAddition::screenWidth(), kBarHeight},
                                                     commentType, params, true);
        // shared_from_this needs a shared_ptr that already owns this object, so the bar cannot be
        // built from the constructor.
        miniPublisher_->setMiniPublisherDelegate(
            std::weak_ptr<KNMiniPublisherDelegate>(std::static_pointer_cast<KNNativeBlogPlugIn>(shared_from_this())));
        miniPublisher_->setParentControl(reader);
        // Collapsed, the bar shows the post's like and comment strip.
        miniPublisher_->setNeedShowToolBar(true);
        miniPublisher_->resetQuery(params);
    }
    const auto reply = knNativeBlogReplyKey(params);
    if (const auto name = params.find("user_name").asString(); reply && name) {
        const auto& field = miniPublisher_->growingTextView();
        // The reply prefix goes only into an empty field, so a draft is not overwritten.
        if (field->text().empty()) {
            field->setText("回复" + std::string(*name) + ": ");
        }
    }
    // Taking the bar out and adding it again puts it in front of the reader's other subviews, and
    // moves a reused bar to the current view.
    miniPublisher_->removeFromSuperview();
    reader->view()->addSubview(miniPublisher_);
    if (!reply) {
        // Enabled once the post has loaded.
        miniPublisher_->setMiniEnable(false);
    } else {
        // Comes after addSubview because a field outside the view hierarchy cannot take the focus.
        miniPublisher_->growingTextView()->becomeFirstResponder();
    }
}

void KNNativeBlogPlugIn::textViewShouldBeginEditing() {
    sequence_.check();
    const auto reader = screen();
    const auto scroll = scrollView();
    if (!reader || !scroll || !miniPublisher_) {
        return;
    }
    // Saved before pullUpFinished moves the page; pullDownBegin scrolls back to this value.
    originalContentOffsetY_ = scroll->contentOffset().y;
    initTransparentView();
    transparentView_->setNewsFeedTop(0);
    transparentView_->setNewsFeedBottom(contentHeight());
    if (!transparentView_->superview()) {
        reader->view()->addSubview(transparentView_);
    }
    // Added after the transparent view so that the bar stays above it and can still be touched.
    reader->view()->addSubview(miniPublisher_);
    setNavigationPanType(1);
    miniPublisher_->growingTextView()->becomeFirstResponder();
}

// With 1000 points of content and 244 visible, the target is 756. A post of 200 points gives -44,
// which pushes its end down to the bar. Only a downward move longer than kBigJump skips the
// animation; upward moves give a negative difference.
void KNNativeBlogPlugIn::pullUpFinished() {
    sequence_.check();
    const auto scroll = scrollView();
    if (!scroll) {
        return;
    }
    // The end of the post meets the open bar, even when that lies above the top of a short post.
    const double target = contentHeight() - currentScreenHeight();
    if (target - scroll->contentOffset().y <= kBigJump) {
        ui::View::animate(0.3, [&] { scroll->setContentOffset({0, target}); });
    } else {
        scroll->setContentOffset({0, target});
    }
}

void KNNativeBlogPlugIn::pullDownBegin() {
    sequence_.check();
    if (transparentView_) {
        transparentView_->removeFromSuperview();
    }
    const auto scroll = scrollView();
    if (!scroll) {
        return;
    }
    // The saved offset is limited to the last full page, then to 0. With 1000 points of content in
    // a 460 point frame the limit is 540: a saved 700 becomes 540 and 300 stays. Content shorter
    // than the frame gives a negative limit and so 0.
    const double end = contentHeight() - scroll->frame().height();
    scroll->setContentOffset({0, std::max(0.0, originalContentOffsetY_ < end ? originalContentOffsetY_ : end)});
}

// Repeats pullDownBegin, which is harmless after an earlier call since it sets the same offset
// again, then restores the pan type.
void KNNativeBlogPlugIn::pullDownFinished() {
    sequence_.check();
    pullDownBegin();
    setNavigationPanType(usedPanType_);
}

void KNNativeBlogPlugIn::onClickCommentCountButton() {
    sequence_.check();
    const auto reader = controller_.lock();
    const auto host = screen();
    const auto navigation = host ? host->navigationController() : nullptr;
    if (!navigation || !reader || !reader->blogData().isDictionary()) {
        return;
    }
    const base::Value& data = reader->blogData();
    auto item = std::make_shared<KNNBlogFeedItem>(reader->type());
    item->setGid(std::string(likeInfoDic_.find("gid").asString().value_or("")));
    const auto& toolBar = miniPublisher_ ? miniPublisher_->commentToolBar() : nullptr;
    // The bar's own state wins because it can be newer than the like data from the params; that
    // data is used only without a tool bar.
    item->setIs_like(toolBar ? toolBar->isLike() : likeInfoDic_.find("is_like").asBool().value_or(false));
    item->setLike_count(likeInfoDic_.find("like_count").asInt64().value_or(0));
    item->setUserId(KNNNewsFeedItemBase::longLongForKey("user_id", data));
    item->setFeedSourceId(KNNNewsFeedItemBase::longLongForKey("id", data));
    item->setHeadUrl(KNNNewsFeedItemBase::stringForKey("head_url", data));
    item->setUserName(KNNNewsFeedItemBase::stringForKey("user_name", data));
    // The list gets this same object, so likes it records there can be read back in
    // resetMiniPublisherLikeInfo.
    blogFeedItem_ = item;
    auto list = KNFeedCommentLists::get()->withoutFeed(item, reader->password());
    if (!list) {
        return;
    }
    navigation->pushViewController(list, true);
    // Coming back through the list's own back button brings the like given there to the bar.
    if (const auto bar = KNNavigationController::navBarOf(*list)) {
        // The existing targets go first, so that a tap runs only back(), which pops the list
        // itself.
        bar->backButton()->removeTarget(nullptr);
        bar->backButton()->addTarget(
            this, ui::ControlEventTouchUpInside,
            base::bindWeak(std::weak_ptr<KNNativeBlogPlugIn>(std::static_pointer_cast<KNNativeBlogPlugIn>(
                               shared_from_this())),
                           [](KNNativeBlogPlugIn& plugIn, ui::Control&) { plugIn.back(); }));
    }
}

// The likes are copied before the pop, so the bar is up to date when the reader shows again.
void KNNativeBlogPlugIn::back() {
    sequence_.check();
    resetMiniPublisherLikeInfo();
    const auto host = screen();
    if (const auto navigation = host ? host->navigationController() : nullptr) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNNativeBlogPlugIn::resetMiniPublisherLikeInfo() {
    sequence_.check();
    const auto gid = likeInfoDic_.find("gid").asString();
    // The gid must match, as likeInfoDic_ may have been replaced since the item was made; likes of
    // another post are then ignored.
    if (blogFeedItem_ && gid && blogFeedItem_->gid() == *gid) {
        likeInfoDic_.set("is_like", base::Value(blogFeedItem_->is_like() != 0));
        likeInfoDic_.set("like_count", base::Value(blogFeedItem_->like_count()));
        likeInfoDic_.set("gid", base::Value(blogFeedItem_->gid()));
    }
    if (!miniPublisher_) {
        return;
    }
    // Starts from the bar's current query and swaps only "like", so the other params, such as a
    // reply target, survive.
    base::Dictionary query = miniPublisher_->query();
    query.set("like", base::Value(likeInfoDic_));
    miniPublisher_->resetQuery(query);
}
