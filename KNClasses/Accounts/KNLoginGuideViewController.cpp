/*
 * Builds the guide screen in code and runs its slide show from a repeating timer. loadView creates
 * the slides, the bar and the buttons; viewWillAppear starts the timer, and each tick calls
 * switchSlide, which fades one slide into the next and moves currentIndex_ on. Disappearing stops
 * the timer and resets the slides, and unloading drops the views so that loadView can build them
 * again. The button actions leave through pushRoute. Callbacks that outlive a call hold the
 * controller weakly, because the views and the timer that keep them belong to it.
 */
#include "KNClasses/Accounts/KNLoginGuideViewController.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"

#include <algorithm>
#include <functional>
#include <string>

namespace {

// The slides drift and fade over seconds: 30 frames a second show them as smoothly as 60.
constexpr unsigned kSlideAnimationOptions = ui::AnimationOptionAllowUserInteraction |
                                            ui::AnimationOptionLayoutSubviews |
                                            ui::AnimationOptionPreferredFramesPerSecond30;
// Points between a button's picture and its title. It counts in the button's height and in both
// edge insets, so the three stay in step.
constexpr double kBarButtonGap = 3;

// The pictures the guide shows from the start besides its first slide.
constexpr std::string_view kBarPicture = "guide_login_bg";
constexpr std::string_view kLogoPicture = "guide_logo";
struct ButtonPictures {
    std::string_view normal;
    std::string_view highlighted;
};
constexpr ButtonPictures kRegistPictures{"guide_regist_btn_bg", "guide_regist_btn_bg_hl"};
constexpr ButtonPictures kLookPictures{"guide_look_btn_bg", "guide_look_btn_bg_hl"};
constexpr ButtonPictures kLoginPictures{"guide_login_btn_bg", "guide_login_btn_bg_hl"};
constexpr ButtonPictures kFreshmanPictures{"guide_new_stu_btn", "guide_new_stu_btn_hl"};

// Index 0 gives "guidex0". Reading ahead and slideImage both build the key here, so they ask for
// the same picture.
std::string slideKey(int32_t index) {
    return "guidex" + std::to_string(index);
}

// The guide's root view: whenever its size changes (the status bar came or went), the guide lines its
// coordinates up with the screen's again.
class GuideRootView : public ui::View {
public:
    GuideRootView(const gfx::Rect& frame, std::function<void()> onLayout)
        : ui::View(frame), onLayout_(std::move(onLayout)) {}
    void layoutSubviews() override {
        ui::View::layoutSubviews();
        if (onLayout_) {
            onLayout_();
        }
    }

private:
    std::function<void()> onLayout_;
};

bool isTallScreen() {
    const gfx::Size size = gfx::Screen::size();
    const double scale = gfx::Screen::scale();
    // Either the points or the pixels may match: 320 by 568 at scale 2 is 640 by 1136. A 320 by
    // 480 screen fails both tests, and so does a larger one such as 375 by 667, so both take the
    // cut picture.
    return (size.width == 320 && size.height == 568) || (size.width * scale == 640 && size.height * scale == 1136);
}

} // namespace

KNLoginGuideViewController::KNLoginGuideViewController() {
    // The size is read once. The slide frames, the root view and the bar are all laid out from
    // these two values, not from the view's current bounds.
    const gfx::Size size = gfx::Screen::size();
    screenWidth_ = size.width;
    screenHeight_ = size.height;
}

KNLoginGuideViewController::~KNLoginGuideViewController() = default;

std::weak_ptr<KNLoginGuideViewController> KNLoginGuideViewController::weakSelf() {
    // Needs a shared pointer that already owns the controller, so it cannot be called from the
    // constructor.
    return std::static_pointer_cast<KNLoginGuideViewController>(shared_from_this());
}

gfx::ImagePtr KNLoginGuideViewController::slideImage(int32_t index) {
    const std::string key = slideKey(index);
    if (isTallScreen()) {
        return KCResManager::sharedInstance()->imageForKey(key);
    }
    // The cut is given in pixels of the full picture: it skips 88 rows, keeps 960 and leaves 88 of
    // a 1136-pixel height, which is the middle of the slide.
    gfx::ImagePtr whole = KCResManager::bundleImageNamed(key);
    if (!whole) {
        whole = KCResManager::sharedInstance()->imageForKey(key);
    }
    // A picture smaller than the cut (a stand-in resource) is shown whole rather than not at all.
    if (auto cut = UIImageKNAdditions::getSubImage(whole, kShortScreenCut)) {
        return cut;
    }
    return whole;
}

void KNLoginGuideViewController::readAheadPictures() {
    // Another screen cuts the picture read from the bundle itself; there the guide reads it as it comes.
    if (isTallScreen()) {
        KCResManager::readAhead(slideKey(0));
    }
    // In the order loadView() reads them.
    KCResManager::readAhead(kBarPicture);
    KCResManager::readAhead(kLogoPicture);
    // A picture added to loadView needs its key here too, or it is decoded only when the view is
    // built.
    for (const ButtonPictures& button : {kRegistPictures, kLookPictures, kLoginPictures, kFreshmanPictures}) {
        KCResManager::readAhead(button.normal);
        KCResManager::readAhead(button.highlighted);
    }
}

// Each start frame covers the whole screen, so no black root shows at the edges during the move.
// On a 320 by 568 screen slide 0 starts at (-32, -56.8) with 384 by 681.6, a centred zoom of 1.2.
// Slide 1 starts at x = -60 and slide 2 at x = 0, both 380 wide and 674.5 high, so they drift from
// opposite sides.
gfx::Rect KNLoginGuideViewController::slideBeginFrameForIndex(int32_t index) const {
    const double w = screenWidth_;
    const double h = screenHeight_;
    switch (index) {
    case 0:
        return {-0.1 * w, -0.1 * h, 1.2 * w, 1.2 * h};
    case 1:
        return {-60, 0, w + 60, (w + 60) * h / w};
    default:
        return {0, 0, w + 60, (w + 60) * h / w};
    }
}

gfx::Rect KNLoginGuideViewController::slideEndFrameForIndex(int32_t index) const {
    (void)index;
    return {0, 0, screenWidth_, screenHeight_};
}

void KNLoginGuideViewController::loadView() {
    const auto weak = weakSelf();
    // The controller owns this view, so a strong reference in the callback would keep both alive
    // for good.
    setView(std::make_shared<GuideRootView>(gfx::Rect{0, 0, screenWidth_, screenHeight_}, [weak] {
        if (auto self = weak.lock()) {
            self->alignWithScreen();
        }
    }));
    view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHidden(true, false);
    }
    const auto& root = view();
    root->setBackgroundColor(gfx::Color::blackColor());

    // The view can be loaded again after an unload; the two arrays must hold one entry per slide,
    // since switchSlide uses the same index for both.
    imageArray_.clear();
    tipArray_.clear();
    for (int32_t i = 0; i < imageCount_; ++i) {
        auto slide = ui::ImageView::create(slideBeginFrameForIndex(i));
        // The later slides are read when their turn comes: each is a screenful to decode, and the guide is
        // the first screen a new member sees.
        if (i == 0) {
            slide->setImage(slideImage(i));
        }
        slide->setContentMode(ui::ContentMode::ScaleToFill);
        slide->setAlpha(0);
        root->addSubview(slide);
        imageArray_.push_back(slide);

        auto tip = ui::Label::create({45, 5, 230, 55});
        tip->setTextAlignment(gfx::TextAlignment::Center);
        tip->setFont(gfx::Font::boldSystemFont(30));
        tip->setTextColor(gfx::Color::whiteColor());
        tip->setBackgroundColor(gfx::Color::clearColor());
        tip->setNumberOfLines(1);
        tip->setAlpha(0);
        tip->setUserInteractionEnabled(false);
        tip->setText("");
        tipArray_.push_back(tip);
    }

    const gfx::ImagePtr barImage = UIImageKNAdditions::middleStretchableImageWithKey(kBarPicture);
    // Without its picture the bar gets height 0, and the buttons are then placed relative to the
    // screen's bottom edge.
    const double barHeight = barImage ? barImage->size().height : 0;
    guideBarView_ = ui::ImageView::create({0, screenHeight_ - barHeight, screenWidth_, barHeight});
    guideBarView_->setImage(barImage);
    // The buttons are subviews of the bar, so the bar has to let touches through to them.
    guideBarView_->setUserInteractionEnabled(true);
    root->addSubview(guideBarView_);
    // The tips wait until here because they belong to the bar, which did not exist while the
    // slides were made.
    for (const auto& tip : tipArray_) {
        guideBarView_->addSubview(tip);
    }

    const gfx::ImagePtr logo = KCResManager::sharedInstance()->imageForKey(kLogoPicture);
    logoView_ = ui::ImageView::create({0, 27, logo ? logo->size().width : 0, logo ? logo->size().height : 0});
    logoView_->setImage(logo);
    root->addSubview(logoView_);

    const double barWidth = guideBarView_->bounds().width();
    // Buttons rest on a line 14 points above the bar's bottom edge; the freshman path sits higher.
    const auto placeBottom = [&](const ui::ButtonPtr& button, double x, double bottom) {
        gfx::Rect frame = button->frame();
        button->setFrame({x, bottom - frame.height(), frame.width(), frame.height()});
    };
    // A null action leaves the button without a target; the loop below adds one that also passes
    // the sender.
    registBtn_ = buildButtonWithImageName(kRegistPictures.normal, kRegistPictures.highlighted, "注册", nullptr);
    placeBottom(registBtn_, 35, barHeight - 14);
    justLookBtn_ = buildButtonWithImageName(kLookPictures.normal, kLookPictures.highlighted, "看看我认识的人",
                                            &KNLoginGuideViewController::justLookAction);
    placeBottom(justLookBtn_, barWidth / 2 - justLookBtn_->frame().width() / 2, barHeight - 14);
    loginBtn_ = buildButtonWithImageName(kLoginPictures.normal, kLoginPictures.highlighted, "登录",
                                         &KNLoginGuideViewController::loginAction);
    placeBottom(loginBtn_, barWidth - 34 - loginBtn_->frame().width(), barHeight - 14);
    freshManRegistBtn_ =
        buildButtonWithImageName(kFreshmanPictures.normal, kFreshmanPictures.highlighted, "大一新生注册通道", nullptr);
    placeBottom(freshManRegistBtn_, barWidth / 2 - freshManRegistBtn_->frame().width() / 2, barHeight - 127);

    // Both registration buttons share one action that tells them apart by the sender.
    for (const auto& button : {registBtn_, freshManRegistBtn_}) {
        button->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control& sender) {
            if (auto self = weak.lock()) {
                self->registAction(static_cast<const ui::Button&>(sender));
            }
        });
    }
}

// Sizes the button to hold picture and title one above the other. The bar must exist already,
// since the button is added to it before returning; the caller then sets the position, as the
// frame starts at (0, 0).
ui::ButtonPtr KNLoginGuideViewController::buildButtonWithImageName(std::string_view imageKey,
                                                                   std::string_view hlImageKey,
                                                                   const std::string& title,
                                                                   void (KNLoginGuideViewController::*action)()) {
    auto& skin = *KCResManager::sharedInstance();
    const gfx::ImagePtr image = skin.imageForKey(imageKey);
    const gfx::Font font = gfx::Font::systemFont(12);
    const gfx::Size imageSize = image ? image->size() : gfx::Size{};
    const gfx::Size titleSize = gfx::TextMeasure::sizeOfLine(title, font);

    auto button = ui::Button::create(
        {0, 0, std::max(imageSize.width, titleSize.width), imageSize.height + titleSize.height + kBarButtonGap});
    button->setImage(image);
    button->setImage(skin.imageForKey(hlImageKey), ui::ControlStateHighlighted);
    button->setTitle(title);
    button->setTitleColor(gfx::Color::whiteColor());
    button->setTitleColor(gfx::Color::whiteColor(), ui::ControlStateSelected);
    button->titleLabel()->setFont(font);
    const auto& shadow = button->titleLabel()->layer();
    shadow->setShadowColor(gfx::Color::blackColor());
    shadow->setShadowOpacity(0.3);
    shadow->setShadowRadius(1);
    shadow->setShadowOffset({0, 1});
    // Picture above title: each part is pushed out of the other's way.
    button->setTitleEdgeInsets({imageSize.height + kBarButtonGap, -imageSize.width, 0, 0});
    button->setImageEdgeInsets({-(titleSize.height + kBarButtonGap), 0, 0, -titleSize.width});
    if (action) {
        const auto weak = weakSelf();
        button->addTarget(this, ui::ControlEventTouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock()) {
                ((*self).*action)();
            }
        });
    }
    guideBarView_->addSubview(button);
    return button;
}

void KNLoginGuideViewController::alignWithScreen() {
    if (!isViewLoaded()) {
        return;
    }
    // The container may place the view below the status bar; its coordinates still count from the screen's
    // top, so the slides (which do not clip) cover the whole screen and the bar sits on its bottom edge.
    const auto& root = view();
    const gfx::Rect bounds = root->bounds();
    // A view placed 20 points down the window gets a bounds origin of y = 20, so that y = 0 in its
    // coordinates is the window's top. Converting the new bounds gives 20 again, so the next call
    // changes nothing. This matters because the method also runs from the root's own layout pass.
    // Without a window the origin is 0.
    const double top = root->window() ? root->convertRectTo(bounds, nullptr).y() : 0;
    if (bounds.y() != top) {
        root->setBounds({bounds.x(), top, bounds.width(), bounds.height()});
    }
    if (guideBarView_) {
        const double barHeight = guideBarView_->frame().height();
        guideBarView_->setFrame({0, screenHeight_ - barHeight, screenWidth_, barHeight});
    }
}

void KNLoginGuideViewController::viewWillAppear(bool animated) {
    KNMemoryWarningViewController::viewWillAppear(animated);
    // The status bar goes first, so that the alignment below works with the layout that follows
    // from it.
    ui::Application::sharedInstance().setStatusBarHidden(true, ui::StatusBarAnimation::None);
    alignWithScreen();
    startSwitchSlides();
}

void KNLoginGuideViewController::viewDidAppear(bool animated) {
    KNMemoryWarningViewController::viewDidAppear(animated);
    // Repeated because the view may have had no window, or another place, before it appeared.
    alignWithScreen();
}

void KNLoginGuideViewController::viewWillDisappear(bool animated) {
    KNMemoryWarningViewController::viewWillDisappear(animated);
    ui::Application::sharedInstance().setStatusBarHidden(false, ui::StatusBarAnimation::Slide);
    stopSwitchSlides();
}

void KNLoginGuideViewController::viewDidDisappear(bool animated) {
    KNMemoryWarningViewController::viewDidDisappear(animated);
    // The next appearance starts from slide 0 without a fade.
    for (size_t i = 0; i < imageArray_.size(); ++i) {
        for (const ui::ViewPtr& slideView : {ui::ViewPtr(imageArray_[i]), ui::ViewPtr(tipArray_[i])}) {
            // Running animations are removed before the values are set, so that none of them goes
            // on over the reset state. Frames are left alone, as switchSlide sets the start frame
            // itself.
            slideView->layer()->removeAllAnimations();
            slideView->setTransform(gfx::AffineTransform());
            slideView->setAlpha(i == 0 ? 1 : 0);
        }
    }
}

void KNLoginGuideViewController::kelvorViewDidUnload() {
    // The timer stops before the arrays are emptied, and the index goes back to -1 so that no
    // later code takes it for a slide that is still there.
    stopSwitchSlides();
    imageArray_.clear();
    tipArray_.clear();
    guideBarView_.reset();
    logoView_.reset();
    registBtn_.reset();
    justLookBtn_.reset();
    loginBtn_.reset();
    freshManRegistBtn_.reset();
    currentIndex_ = -1;
    KNMemoryWarningViewController::kelvorViewDidUnload();
}

void KNLoginGuideViewController::startSwitchSlides() {
    // A second start replaces the running timer instead of adding another, and the show begins
    // again at slide 0.
    slideSwitchTimer_.stop();
    currentIndex_ = -1;
    const auto weak = weakSelf();
    slideSwitchTimer_.start(kSlideInterval, true, [weak] {
        if (auto self = weak.lock()) {
            self->switchSlide();
        }
    });
    // The first tick comes only after 5.5 seconds, so the first slide is put up at once.
    switchSlide();
}

void KNLoginGuideViewController::stopSwitchSlides() {
    slideSwitchTimer_.stop();
}

// Takes the show one slide on. The outgoing slide fades for 4 seconds while the next, below it,
// becomes opaque between 0.5 and 1.5 seconds and moves for 5. The move ends half a second before
// the next tick at 5.5, so its completion can tidy up in between.
void KNLoginGuideViewController::switchSlide() {
    if (!isViewLoaded() || imageArray_.empty()) {
        return;
    }
    const bool hasCurrent = currentIndex_ >= 0 && currentIndex_ < imageCount_;
    ui::ImageViewPtr previous;
    if (hasCurrent) {
        previous = imageArray_[size_t(currentIndex_)];
        const ui::LabelPtr previousTip = tipArray_[size_t(currentIndex_)];
        ui::View::animate(kFadeOutDuration, 0, kSlideAnimationOptions, [&] { previous->setAlpha(0); });
        ui::View::animate(kTipFadeOutDuration, 0, kSlideAnimationOptions, [&] { previousTip->setAlpha(0); });
    }
    // The order is 0, 1, 2 and then 0 again; an index of -1 also leads to 0.
    const int32_t next = hasCurrent && currentIndex_ + 1 < imageCount_ ? currentIndex_ + 1 : 0;
    const ui::ImageViewPtr nextImage = imageArray_[size_t(next)];
    if (!nextImage->image()) {
        nextImage->setImage(slideImage(next));
    }
    const ui::LabelPtr nextTip = tipArray_[size_t(next)];

    // The next slide goes under the outgoing one, which uncovers it while fading. The first slide
    // has nothing to go under but the bar, which must stay in front.
    view()->insertSubviewBelow(nextImage, hasCurrent ? ui::ViewPtr(previous) : ui::ViewPtr(guideBarView_));
    // What is left of the slide's last move must go before its start frame is set.
    nextImage->layer()->removeAllAnimations();
    nextImage->setFrame(slideBeginFrameForIndex(next));
    nextImage->setAlpha(0.2);
    if (hasCurrent) {
        ui::View::animate(kFadeInDuration, kFadeInDelay, kSlideAnimationOptions, [&] {
            nextTip->setAlpha(1);
            nextImage->setAlpha(1);
        });
    } else {
        // The first slide of a show has no predecessor to fade from, so it is opaque at once.
        nextTip->setAlpha(1);
        nextImage->setAlpha(1);
    }
    // The completion runs after this call has returned, so it keeps weak references by value. For
    // the first slide the reference is empty and the completion does nothing.
    const std::weak_ptr<ui::ImageView> weakPrevious = previous;
    const auto weak = weakSelf();
    ui::View::animate(
        kSlideMoveDuration, 0, kSlideAnimationOptions, [&] { nextImage->setFrame(slideEndFrameForIndex(next)); },
        [weak, weakPrevious](bool finished) {
            // A show stopped midway has reset the slides itself.
            if (!finished) {
                return;
            }
            auto self = weak.lock();
            auto shown = weakPrevious.lock();
            if (self && shown && self->isViewLoaded()) {
                // By now the new slide is opaque and fills the screen, so the old one can be made
                // opaque again behind it without being seen.
                self->view()->sendSubviewToBack(shown);
                shown->setAlpha(1);
            }
        });
    currentIndex_ = next;
}

void KNLoginGuideViewController::pushRoute(std::string_view route) {
    KNAccountsNavigation::get()->pushFromRootViewController(std::string(route), base::Value(), true);
}

void KNLoginGuideViewController::registAction(const ui::Button& sender) {
    // Written for both buttons before the screen opens, so ordinary registration overwrites an
    // earlier freshman choice.
    KNSettingManager::setUserRegisterIsFreshman(&sender == freshManRegistBtn_.get());
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(kRegisterActionCode);
    pushRoute(kRegisterScreen);
}

void KNLoginGuideViewController::justLookAction() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(kJustLookActionCode);
    // Brings the status bar back without animation before the push; viewWillDisappear would only
    // slide it in later.
    ui::Application::sharedInstance().setStatusBarHidden(false, ui::StatusBarAnimation::None);
    pushRoute(kMatchForUnRegScreen);
}

void KNLoginGuideViewController::loginAction() {
    pushRoute(kLoginScreen);
}
