/*
 * Builds the closing screen of a sync and decides where its one button leads. initWithUpdatedNum
 * stores the count and the batch and derives hasMore_ from them; loadView copies the count and
 * hasMore_ into the result view, so it has to run second. A tap on the button reaches nextAction,
 * which reads the batch again through the same two helpers and either pushes the next screen or
 * dismisses the modal.
 */
#include "KNClasses/Friends/KNSyncResultViewController.h"

#include "KNClasses/Friends/KNRmdFriendsForSyncController.h"
#include "KNClasses/Friends/KNSyncInsertViewController.h"
#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

namespace {

constexpr int kSyncResultModalAnimation = 1;

// One answer of the batch: under its method's name where the server nests it, else the element itself.
const base::Value& syncBatchReply(const std::optional<base::Value>& result, size_t index, std::string_view method) {
    static const base::Value none;
    // Covers a failed batch and one that is too short. The returned reference points into result
    // or at the static none, so it must not outlive the caller's result.
    if (!result || !result->isArray() || result->size() <= index) {
        return none;
    }
    const base::Value& element = (*result)[index];
    const base::Value& nested = element.find(method);
    // With [{"contact/getList": {"count": 3}}, {"count": 2}], index 0 yields the nested dictionary
    // and index 1 the element itself, so both shapes give their count.
    return nested.isDictionary() ? nested : element;
}

int64_t syncReplyCount(const base::Value& reply) {
    return reply.isDictionary() ? KCFriendItem::integerOf(reply.find("count")) : 0;
}

} // namespace

std::shared_ptr<KNSyncUpdateResultView> KNSyncUpdateResultView::create(const gfx::Rect& frame, int resultNum,
                                                                       bool hasMoreLogic) {
    auto view = std::make_shared<KNSyncUpdateResultView>(frame);
    view->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
    const gfx::Size screen = gfx::Screen::size();
    view->bgView_ = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("sync_succeed_tip"));
    gfx::Rect picture = view->bgView_->frame();
    picture.origin = {(screen.width - picture.width()) / 2, screen.height >= 568 ? 159.0 : 110.0};
    view->bgView_->setFrame(picture);
    view->addSubview(view->bgView_);

    view->label_ = ui::Label::create({(screen.width - 255) / 2 + 2, picture.maxY() + 24, 255, 50});
    view->label_->setBackgroundColor(gfx::Color::clearColor());
    view->label_->setFont(gfx::Font::fontWithName("STHeitiSC-Light", 14).value_or(gfx::Font::systemFont(14)));
    view->label_->setTextColor(gfx::Color::rgb255(113, 113, 113));
    view->label_->setNumberOfLines(0);
    view->label_->setLineBreakMode(gfx::LineBreakMode::Clip);
    view->label_->setShadowColor(gfx::Color::white(1, 0.95));
    view->label_->setShadowOffset({0, 2});
    // An update count of 0 still gets the counting text when there is more to offer; the regret
    // text needs both to be missing.
    view->label_->setText(resultNum > 0 || hasMoreLogic ? base::text::format(kUpdatedText.data(), resultNum)
                                                        : std::string(kNothingText));
    view->addSubview(view->label_);

    view->bottomView_ = KNSyncUpdateBottomView::create(
        {0, frame.height() - kBottomHeight, screen.width, kBottomHeight}, hasMoreLogic ? "下一步" : "完成");
    view->addSubview(view->bottomView_);
    return view;
}

void KNSyncResultViewController::initWithUpdatedNum(int updated, std::optional<base::Value> result) {
    setTitle("同步结果");
    updatedNum_ = updated;
    result_ = std::move(result);
    // Reads result_, since the parameter has been moved from. Counts of 0 and 5 make this true,
    // and an empty batch gives 0 and 0.
    hasMore_ = syncReplyCount(syncBatchReply(result_, 0, "contact/getList")) > 0 ||
               syncReplyCount(syncBatchReply(result_, 1, "contact/getFriends")) > 0;
}

void KNSyncResultViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle("同步结果");
    // The sync is over, so the way on is the bottom button rather than back into the progress
    // screen.
    navBar()->setBackButtonEnable(false);
    if (const auto& menu = extendViewController()) {
        menu->view()->removeFromSuperview();
    }
    const gfx::Size screen = gfx::Screen::size();
    resultView_ = KNSyncUpdateResultView::create({0, 44, screen.width, screen.height - 20 - 44}, updatedNum_, hasMore_);
    view()->addSubview(resultView_);
}

void KNSyncResultViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    resultView_->bottomView()->nextBtn()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNSyncResultViewController& screen, ui::Control&) { screen.nextAction(); }));
}

void KNSyncResultViewController::kelvorViewDidUnload() {
    // The count, the batch and hasMore_ stay, so a later loadView can build the same view again.
    resultView_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

void KNSyncResultViewController::nextAction() {
    const auto navigation = navigationController();
    if (hasMore_ && navigation) {
        // Import goes first: counts of 2 and 5 open the import screen, 0 and 5 the
        // recommendations. Without a navigation controller the code falls through to the
        // dismissal.
        if (syncReplyCount(syncBatchReply(result_, 0, "contact/getList")) > 0) {
            navigation->pushViewController(KNBaseViewController::make<KNSyncInsertViewController>(), true);
            return;
        }
        navigation->pushViewController(KNBaseViewController::make<KNRmdFriendsForSyncController>(), true);
        return;
    }
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(kSyncResultModalAnimation);
    }
}
