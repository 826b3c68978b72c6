/*
 * Runs an illustrated introduction ahead of group creation. Two full-screen pagers, pictures
 * beneath and text on top, copy each other's scroll offset, while a cloud image drifts between
 * them in laps that viewDidAppear starts and stopAnimation_ ends. The bar button and a left swipe
 * both enter skinUserGuide, which switches the introduction off in the settings and asks whether
 * the member may create a group. The answer leads to a limit alert, an error text or the next
 * creation screen.
 */
#include "KNClasses/Groups/KNGroupUserGuidViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Groups/KNGroupCreationGuide0ViewController.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <cmath>
#include <string>

void KNGroupUserGuidViewController::registerClass() {
    // The class is registered under the same text that then serves as its URL, so both lookups
    // share one key.
    KNControllerFactory::registerClass(KNControllerClass::of<KNGroupUserGuidViewController>(std::string(kClassName)));
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

// Gives each page a slot one screen wide and centres its image there: on a 320 screen, a 200-wide
// image of page 1 starts at 320 + 60 = 380. Image keys end in the page number, counted from 0.
void KNGroupUserGuidViewController::customScroolViewContent(ui::ScrollView& scrollView, std::string_view imageName,
                                                            double imageTop) {
    const double width = gfx::Screen::size().width;
    for (int32_t page = 0; page < numberOfPage_; ++page) {
        auto image = ui::ImageView::create();
        image->setImage(
            KCResManager::sharedInstance()->imageForKey(std::string(imageName) + "_" + std::to_string(page)));
        // An image that can't be found gets zero size; its page stays blank but keeps its place in
        // the paging.
        const gfx::Size size = image->image() ? image->image()->size() : gfx::Size(0, 0);
        image->setFrame(gfx::Rect(width * page + (width - size.width) / 2, imageTop, size.width, size.height));
        scrollView.addSubview(image);
    }
}

void KNGroupUserGuidViewController::loadView() {
    KNNavigationViewController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    const double w = screen.width;
    const double h = screen.height;
    view()->setBackgroundColor(gfx::Color::clearColor());
    auto background = ui::ImageView::create(gfx::Rect(0, 0, w, h));
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("lbsgroup_user_guide_bg"));
    view()->addSubview(background);

    const auto self = std::static_pointer_cast<KNGroupUserGuidViewController>(shared_from_this());
    // Both pagers come from here so that they share frame and content size; otherwise an offset of
    // one would not fit the other. The reference captures are fine because the lambda is used
    // within loadView alone.
    const auto pager = [&]() {
        auto scroll = ui::ScrollView::create(gfx::Rect(0, 0, w, h));
        scroll->setContentSize(gfx::Size(w * numberOfPage_, h));
        scroll->setShowsHorizontalScrollIndicator(false);
        scroll->setShowsVerticalScrollIndicator(false);
        scroll->setScrollEnabled(true);
        scroll->setPagingEnabled(true);
        scroll->setBounces(false);
        scroll->setBackgroundColor(gfx::Color::clearColor());
        scroll->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        return scroll;
    };
    // The order of adding sets the depth: pictures, cloud, then text. The text pager ends up on
    // top over the whole screen and so receives the drags.
    scrollViewPicture_ = pager();
    customScroolViewContent(*scrollViewPicture_, "lbsgroup_user_guide_picture", h - 355);
    view()->addSubview(scrollViewPicture_);

    cloudView_ = ui::ImageView::create();
    cloudView_->setImage(KCResManager::sharedInstance()->imageForKey("lbsgroup_user_guide_cloud"));
    const gfx::Size cloud = cloudView_->image() ? cloudView_->image()->size() : gfx::Size(0, 0);
    // Keeps the cloud's lower edge 5 above the bottom: with a height of 480 and a cloud 60 high, y
    // is 415.
    cloudView_->setFrame(gfx::Rect(0, h - 5 - cloud.height, cloud.width, cloud.height));
    view()->addSubview(cloudView_);

    scrollViewText_ = pager();
    customScroolViewContent(*scrollViewText_, "lbsgroup_user_guide_text", h - 135);
    view()->addSubview(scrollViewText_);

    if (const auto& bar = navBar()) {
        bar->setRightButtonEnable(true);
        const auto& right = bar->rightButton();
        right->setFrame(gfx::Rect(right->frame().x(), right->frame().y(), 60, 44));
        right->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
        right->setTitle(std::string(kSkipTitle));
        right->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { skinUserGuide(); });
        // The text pager also covers the bar's area and would take the button's taps if the bar
        // stayed beneath it.
        view()->bringSubviewToFront(bar);
    }
    // Bound weakly, as this controller owns the recognizer and a strong capture would close a
    // cycle.
    swipe_ = ui::SwipeGestureRecognizer::create(base::bindWeak(
        this, [](KNGroupUserGuidViewController& guide, ui::SwipeGestureRecognizer&) { guide.skinUserGuide(); }));
    swipe_->setDirection(ui::SwipeDirectionLeft);
    swipe_->setNumberOfTouchesRequired(1);
}

void KNGroupUserGuidViewController::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    view()->addGestureRecognizer(swipe_);
    // Cleared before the first lap starts, because the lap's completion reads it to decide whether
    // to go on.
    stopAnimation_ = false;
    executeCloudAnimation();
}

void KNGroupUserGuidViewController::viewDidDisappear(bool animated) {
    KNNavigationViewController::viewDidDisappear(animated);
    view()->removeGestureRecognizer(swipe_);
    // Does not interrupt the running lap; it keeps the completion from starting another.
    stopAnimation_ = true;
}

// With the pagers gone, scrollViewDidScroll returns at once for any late callback.
void KNGroupUserGuidViewController::kelvorViewDidUnload() {
    scrollViewPicture_.reset();
    scrollViewText_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// Plays one lap and lets its completion start the next, each from x = 0. The lap ends with the
// cloud's right edge on the screen's: on a 320 screen, a cloud 100 wide stops at 220 and one 500
// wide at -180.
void KNGroupUserGuidViewController::executeCloudAnimation() {
    if (!cloudView_) {
        return;
    }
    const double width = gfx::Screen::size().width;
    gfx::Rect frame = cloudView_->frame();
    frame.origin.x = 0;
    cloudView_->setFrame(frame);
    // The animation block holds the image weakly, so a running lap doesn't keep it alive.
    const std::weak_ptr<ui::ImageView> cloud = cloudView_;
    ui::View::animate(
        kCloudSeconds,
        [cloud, width] {
            if (const auto view = cloud.lock()) {
                gfx::Rect moved = view->frame();
                moved.origin.x = width - moved.width();
                view->setFrame(moved);
            }
        },
        base::bindWeak(this, [](KNGroupUserGuidViewController& guide, bool finished) {
            // An interrupted lap reports finished as false and ends the loop; the next
            // viewDidAppear starts it again.
            if (finished && !guide.stopAnimation_) {
                guide.executeCloudAnimation();
            }
        }));
}

// The two layers page together; the last page ends the text layer's scrolling.
void KNGroupUserGuidViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    // The picture pager gets its delegate before the text pager exists, so a callback during
    // loadView can find one of them missing.
    if (!scrollViewText_ || !scrollViewPicture_) {
        return;
    }
    if (&scrollView == scrollViewText_.get()) {
        // Comparing first ends the echo: moving the other pager may call back here, where the
        // offsets then match and nothing more is set.
        if (scrollViewPicture_->contentOffset() != scrollView.contentOffset()) {
            scrollViewPicture_->setContentOffset(scrollView.contentOffset(), false);
        }
        // True on page index 2, at x = 640 on a 320 screen. The half-point tolerance absorbs
        // rounding: 639.7 counts, 639.4 does not.
        if (std::abs(scrollView.contentOffset().x - 2 * scrollView.frame().width()) < 0.5) {
            scrollView.setScrollEnabled(false);
            if (navBar()) {
                navBar()->rightButton()->setTitle(std::string(kDoneTitle));
            }
        }
    } else if (&scrollView == scrollViewPicture_.get()) {
        if (scrollViewText_->contentOffset() != scrollView.contentOffset()) {
            scrollViewText_->setContentOffset(scrollView.contentOffset(), false);
        }
    }
}

// The setting is written before the answer arrives, so a failed check doesn't bring the
// introduction back. Both replies are bound weakly, so a pending request doesn't keep this screen
// alive.
void KNGroupUserGuidViewController::skinUserGuide() {
    showWaitView();
    KNSettingManager::setNeedShowCreateGroupGuide(false);
    KNGroupCreationManager::sharedInstance()->isQualifiedToCreateGroup(
        base::bindWeak(this,
                       [](KNGroupUserGuidViewController& guide, const KNGroupCreationGuideItem& item) {
                           ui::HUD::hideAllHUDsForView(*guide.view(), true);
                           if (guide.navBar()) {
                               guide.navBar()->rightButton()->setEnabled(true);
                           }
                           // At the limit the alert is all that happens; the introduction stays on
                           // the stack.
                           if (item.isAtLimit()) {
                               KVAlertView::alertViewWith(std::string(kLimitTitle), std::nullopt,
                                                          KVAlertView::Block([] {}), KVAlertView::Block(nullptr))
                                   ->show();
                               return;
                           }
                           guide.openCreationGuide(item);
                       }),
        base::bindWeak(this, [](KNGroupUserGuidViewController& guide, const KNGroupReply::Answer& result) {
            // The wait view goes first so that the error text doesn't appear along with it, and
            // the button is enabled for another try.
            guide.cancelWaitView();
            guide.showSimpleHUD(KNGroupReply::text(result));
        }));
}

// What the member still lacks, or the place kinds, in the introduction's place.
void KNGroupUserGuidViewController::openCreationGuide(const KNGroupCreationGuideItem& item) {
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto creation = KNBaseViewController::make<KNGroupCreationGuide0ViewController>();
    // Copied into a shared object because the item arrives as a reference that may not outlive the
    // reply.
    creation->initWithGroupCreationGuideItem(std::make_shared<KNGroupCreationGuideItem>(item));
    // Kept alive while it leaves the stack.
    const auto self = shared_from_this();
    // Pops only when this screen is on top, as the call would otherwise remove some other screen.
    // The pop isn't animated, leaving the push as the one visible transition.
    if (navigation->topViewController().get() == this) {
        navigation->popViewControllerAnimated(false);
    }
    navigation->pushViewController(creation, true);
}

void KNGroupUserGuidViewController::showWaitView() {
    if (navBar()) {
        // Disabled while the request runs, so a second tap on the button can't send another one.
        navBar()->rightButton()->setEnabled(false);
    }
    progressHud_ = ui::HUD::showHUDAddedTo(view(), true);
    // Each call adds a new HUD to the view, so a hidden one has to leave it or they would pile up.
    progressHud_->setRemoveFromSuperViewOnHide(true);
}

void KNGroupUserGuidViewController::cancelWaitView() {
    // Null until showWaitView has run once, in which case there is just the button to enable.
    if (progressHud_) {
        progressHud_->hide(true);
    }
    if (navBar()) {
        navBar()->rightButton()->setEnabled(true);
    }
}
