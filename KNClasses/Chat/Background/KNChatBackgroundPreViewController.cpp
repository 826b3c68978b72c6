/*
 * Previews a picked picture as a chat background and stores what the member confirms.
 * initWithSelectedImage() has to run before the view loads: it prepares the picture and decides
 * whether it is tiled as a pattern or shown at full size in a scroll view. viewDidLoad() lays out
 * the screen by that decision, and buttonConfirm() uses it again to save the whole picture or just
 * the part scrolled into view. After saving, it goes back to the dialogue screen.
 */
#include "KNClasses/Chat/Background/KNChatBackgroundPreViewController.h"

#include "KNClasses/Chat/Background/UIImageBackground.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

void KNChatBackgroundPreViewController::initWithSelectedImage(const gfx::ImagePtr& image) {
    reSizeImage_ = UIImageBackground::imageForChatBackgroud(image);
    isNavHidden_ = false;
    // The null test comes first because the other two read through the pointer. A picture narrower
    // than the screen cannot cover it and is tiled: on a screen 320 wide, a width of 300 gives a
    // pattern, while 320 does not unless the height is under 22.
    isPatternImage_ =
        !reSizeImage_ || reSizeImage_->size().height < 22 || reSizeImage_->size().width < gfx::Screen::size().width;
}

void KNChatBackgroundPreViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    auto skin = KCResManager::sharedInstance();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(skin->colorForKey("_comment_cell_bg_color"));
    // Both handlers below belong to views this screen owns, so they hold the screen weakly to
    // avoid a cycle.
    std::weak_ptr<KNChatBackgroundPreViewController> weak =
        std::dynamic_pointer_cast<KNChatBackgroundPreViewController>(sharedFromThis());
    view()->addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto screen = weak.lock()) {
            screen->setNavBarHidden(!screen->isNavHidden_, true);
            screen->isNavHidden_ = !screen->isNavHidden_;
        }
    }));
    const auto& bar = navBar();
    bar->setRightButtonEnable(true);
    bar->rightButton()->setEnabled(true);
    bar->rightButton()->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("setting_btn"),
                                           ui::ControlStateNormal);
    bar->rightButton()->setTitle(std::string(kConfirmTitle), ui::ControlStateNormal);
    skin->setButton(bar->rightButton().get(), "3NavigationBarTitleButton", false);
    bar->rightButton()->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto screen = weak.lock()) {
            screen->buttonConfirm();
        }
    });

    const gfx::Rect bounds = view()->bounds();
    scrollView_ = ui::ScrollView::create(bounds);
    currentImageView_ = ui::ImageView::create();
    if (isPatternImage_) {
        scrollView_->setContentSize(bounds.size);
        currentImageView_->setFrame(bounds);
        // Without a picture the screen still loads and shows its plain background colour.
        if (reSizeImage_) {
            currentImageView_->setBackgroundColor(gfx::Color::patternImage(reSizeImage_));
        }
    } else {
        const gfx::Size size = reSizeImage_->size();
        scrollView_->setContentSize(size);
        currentImageView_->setFrame(gfx::Rect(0, 0, size.width, size.height));
        currentImageView_->setImage(reSizeImage_);
        const gfx::Size screen = gfx::Screen::size();
        // Starts with the picture centred: 1000 by 900 on a 320 by 568 screen begins at x 340 and
        // y 176. The 20 taken off the height must match the crop in buttonConfirm(), or the centre
        // would shift.
        scrollView_->setContentOffset({(size.width - screen.width) / 2, (size.height - (screen.height - 20)) / 2});
    }
    scrollView_->addSubview(currentImageView_);
    view()->addSubview(scrollView_);
    // The scroll view covers the full bounds and was added last, so the bar has to be raised above
    // it to stay visible and tappable.
    view()->bringSubviewToFront(navBar());
}

void KNChatBackgroundPreViewController::buttonConfirm() {
    base::Dictionary info{{"isPatternImage", base::Value(isPatternImage_)}, {"isUserDefine", base::Value(true)}};
    gfx::ImagePtr chosen = reSizeImage_;
    // A pattern is kept whole. Otherwise the crop starts at the current scroll offset: from (340,
    // 176) on a 320 by 568 screen it takes 320 by 548. Before the view has loaded there is no
    // offset, so the whole picture is used.
    if (!isPatternImage_ && scrollView_) {
        const gfx::Point offset = scrollView_->contentOffset();
        const gfx::Size screen = gfx::Screen::size();
        chosen = UIImageKNAdditions::getSubImage(reSizeImage_,
                                                 gfx::Rect(offset.x, offset.y, screen.width, screen.height - 20));
    }
    // Without a picture there is nothing to keep: the previous background stays.
    if (!chosen) {
        return;
    }
    if (const auto png = gfx::ImageEncoder::png(*chosen)) {
        info.set("image", base::Value(base::Bytes(png->begin(), png->end())));
    }
    // Saved ahead of the navigation steps, so the choice is kept even when there is no navigation
    // controller.
    KCDataPersistenceAssistant::saveChatBackgroundInfo(base::Value(std::move(info)));
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // A copy of the stack, walked from the top screen down. Popping changes the controller's own
    // list and leaves these iterators valid.
    const auto stack = navigation->viewControllers();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (KNControllerFactory::isKindOfClass(it->get(), kDialogueClass)) {
            navigation->popToViewController(*it, true);
        }
    }
}
