/*
 * Runs the screen that lays a pager of watermark pages over a photo and reports the outcome to a
 * delegate. Loading builds the photo first, then the bar with its place button, then the pager,
 * because the pager takes its frame from the photo as laid out. Scrolling the pager decides
 * whether the place button shows; the button opens the place list, and the chosen place goes into
 * the pager's weather item and into the id kept for the next opening. Confirm and cancel only call
 * the delegate, so nothing here closes the screen.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditViewController.h"

#include "KNClasses/Floors/ImageEditing/KNAdWatermarkManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/ImageOps.h"
#include "platform/ui/Application.h"

// The photo is stored before the view loads, since loadView() reads it once to fill the photo
// view.
std::shared_ptr<KNWaterMarkEditViewController> KNWaterMarkEditViewController::initWithImage(gfx::ImagePtr image) {
    auto screen = KNBaseViewController::make<KNWaterMarkEditViewController>();
    screen->originImage_ = std::move(image);
    return screen;
}

// Without an overlay the base comes back unchanged, and without a base the result is null, so a
// caller has to be ready for null.
gfx::ImagePtr KNWaterMarkEditViewController::image(const gfx::ImagePtr& base, const gfx::ImagePtr& overlay) {
    if (!base || !overlay) {
        return base;
    }
    // The overlay is a snapshot of the layer over the displayed photo: stretched, it keeps its place.
    return gfx::ImageOps::overlay(base, gfx::ImageOps::resized(overlay, base->size(), base->scale()));
}

// shared_from_this() gives a pointer to a base type, hence the cast. It works only once a
// shared_ptr owns the screen, so it cannot be used from a constructor.
std::weak_ptr<KNWaterMarkEditViewController> KNWaterMarkEditViewController::weakSelf() {
    return std::dynamic_pointer_cast<KNWaterMarkEditViewController>(shared_from_this());
}

// --- Building the screen

void KNWaterMarkEditViewController::loadView() {
    KNBaseViewController::loadView();
    const auto& root = view();
    root->setUserInteractionEnabled(true);
    root->setBackgroundColor(gfx::Color::blackColor());
    buildScrollImageView();
    buildToolBar();
    buildWaterMarkScrollView();
    // Only the starting values are set here; the fade up to 1 begins in viewDidAppear(). With the
    // flag off the pager keeps its own alpha and the place button stays at the 0 it was built with
    // until the first scroll report.
    if (interfaceShowAnimation_) {
        waterScrollView_->setAlpha(kStartAlpha);
        locationButton_->setAlpha(kStartAlpha);
    }
}

void KNWaterMarkEditViewController::buildScrollImageView() {
    const auto& root = view();
    const gfx::Rect bounds = root->bounds();
    // The photo gets what the bar leaves: with a 50-point bar, a 568-point screen leaves 518
    // points.
    scrollImageView_ = KNWaterMarkEditPhotos::get()->photoView(
        {0, 0, bounds.width(), bounds.height() - KNImagePickerToolBar::kHeight});
    root->addSubview(scrollImageView_->view());
    scrollImageView_->setImage(originImage_);
    // Layout is forced now because buildWaterMarkScrollView() reads the image view's rectangle
    // during the same loadView().
    scrollImageView_->view()->layoutIfNeeded();
}

void KNWaterMarkEditViewController::buildToolBar() {
    const auto& root = view();
    const gfx::Rect bounds = root->bounds();
    toolBar_ = KNImagePickerToolBar::create(
        {0, bounds.height() - KNImagePickerToolBar::kHeight, bounds.width(), KNImagePickerToolBar::kHeight});
    toolBar_->setLeftButtonBackgroundImagePath("imagepicker_botbutton_back", "imagepicker_botbutton_confirm");
    // The bar is laid out first so that the left button has its real frame; only x is then
    // changed, and y and size are kept.
    toolBar_->layoutIfNeeded();
    gfx::Rect left = toolBar_->leftButton()->frame();
    left.origin.x = 12;
    toolBar_->leftButton()->setFrame(left);
    toolBar_->setDelegate(std::weak_ptr<KNImagePickerToolBarDelegate>(weakSelf().lock()));
    toolBar_->rightButton()->setEnabled(true);
    toolBar_->rightButton()->titleLabel()->setAlpha(1);
    root->addSubview(toolBar_);

    const double side = KNImagePickerToolBar::kHeight;
    // A square as high as the bar, centred in it: 320 points wide with a side of 50 puts it at x
    // 135.
    locationButton_ = ui::Button::create({(bounds.width() - side) / 2, 0, side, side});
    locationButton_->setTag(kLocationButtonTag);
    const gfx::ImagePtr pin = KCResManager::sharedInstance()->imageForKey("imagepicker_botbutton_location");
    locationButton_->setImage(pin);
    locationButton_->setImage(pin, ui::ControlStateDisabled);
    // The screen owns the button and the button keeps this handler, so a strong capture would tie
    // the two in a cycle and neither would be freed.
    const auto weak = weakSelf();
    locationButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto screen = weak.lock()) {
            screen->clickPoiButton();
        }
    });
    locationButton_->setAlpha(0);
    toolBar_->addSubview(locationButton_);
}

void KNWaterMarkEditViewController::buildWaterMarkScrollView() {
    const auto& root = view();
    const auto photo = scrollImageView_->imageView();
    // The pages lie exactly over the photo as it is displayed.
    const gfx::Rect frame = photo ? root->convertRectFrom(photo->bounds(), photo.get()) : gfx::Rect();
    // The pager works on a state of its own, filled from the one the opener gave, so the opener's
    // state object is not the one the pager receives. The page view is carried over separately and
    // only when there is one; both states then point to the same page view.
    auto state = std::make_shared<KNWaterMarkState>();
    if (waterMarkState_) {
        state->resetSelectState(*waterMarkState_);
        if (waterMarkState_->waterMarkBasePageView) {
            state->waterMarkBasePageView = waterMarkState_->waterMarkBasePageView;
        }
    }
    waterScrollView_ = KNWaterMarkScrollView::create(frame, std::move(state),
                                                     std::weak_ptr<KNWaterMarkScrollViewDelegate>(weakSelf().lock()));
    root->addSubview(waterScrollView_);
}

// --- Appearing

void KNWaterMarkEditViewController::viewWillAppear(bool animated) {
    KNBaseViewController::viewWillAppear(animated);
    if (waterScrollView_) {
        waterScrollView_->startUpdateWeather();
    }
}

void KNWaterMarkEditViewController::viewDidAppear(bool animated) {
    KNBaseViewController::viewDidAppear(animated);
    ui::Application::sharedInstance().setStatusBarHidden(true);
    // The order matters: the fade brings the place button to full alpha whatever page is showing,
    // and the scroll report after it sets the value that fits the page.
    if (interfaceShowAnimation_) {
        showAllSubViewFade();
    }
    // The place button follows the page shown first, also on a state brought back.
    if (waterScrollView_) {
        waterMarkScrollViewDidScroll(*waterScrollView_);
    }
}

// Reaches the direct children of the root view only. The place button sits inside the bar, so it
// is looked up by its tag and raised separately.
void KNWaterMarkEditViewController::showAllSubViewFade() {
    // The animations are the views' own: the blocks hold them weakly.
    ui::View::animate(kFadeInDuration,
                      [root = std::weak_ptr<ui::View>(view()), bar = std::weak_ptr<ui::View>(toolBar_)] {
                          if (const auto shown = root.lock()) {
                              for (const auto& child : shown->subviews()) {
                                  child->setAlpha(1);
                              }
                          }
                          const auto tools = bar.lock();
                          if (const auto place = tools ? tools->viewWithTag(kLocationButtonTag) : nullptr) {
                              place->setAlpha(1);
                          }
                      });
}

// --- Pager

void KNWaterMarkEditViewController::waterMarkScrollViewDidScroll(KNWaterMarkScrollView& pager) {
    const auto page = pager.selectedBasePageView();
    // Without the places feature there is no list to choose from.
    const bool show = page && page->needShowLocationInfo() && KNWaterMarkEditPlaces::get();
    if (!locationButton_) {
        return;
    }
    const std::weak_ptr<ui::Button> button = locationButton_;
    // The hidden flag changes only when the animation has finished, so that a button on its way
    // out stays visible while it fades. An animation that is cut off leaves the flag as it was,
    // for a later one to settle.
    ui::View::animate(
        kPlaceButtonFadeDuration,
        [button, show] {
            if (const auto shown = button.lock()) {
                shown->setAlpha(show ? 1 : 0);
            }
        },
        [button, show](bool finished) {
            const auto shown = button.lock();
            if (finished && shown) {
                shown->setHidden(!show);
            }
        });
}

std::optional<std::vector<std::shared_ptr<KNAdWatermarkItem>>>
KNWaterMarkEditViewController::watermarkItemArrayOfAdWatermarks() {
    // What this visit fetches shows from the next opening on.
    const auto manager = KNAdWatermarkManager::sharedManager();
    manager->fetchAdWatermarkItems();
    return manager->getCachedAdWatermarkItems();
}

// --- Place

void KNWaterMarkEditViewController::clickPoiButton() {
    const auto places = KNWaterMarkEditPlaces::get();
    // A list still held means one is already open, so a second tap does nothing.
    // didSlectedPoiItem() releases it and so allows the next opening.
    if (!places || !waterScrollView_ || poiListViewController_) {
        return;
    }
    std::optional<base::Dictionary> firstRow;
    std::string pid;
    if (const auto& weather = waterScrollView_->weatherItem(); weather && !weather->cityName.empty()) {
        // The city itself can be chosen as the place.
        firstRow =
            base::Dictionary{{"poi_name", base::Value(weather->cityName)}, {"pid", base::Value(std::string(kCityPid))}};
        pid = std::string(kCityPid);
    }
    // An earlier choice wins over the city: with a city known the marked row is "100038", but
    // after place "555" was picked it is "555". With neither, the id stays empty.
    if (placeId_) {
        pid = *placeId_;
    }
    const auto weak = weakSelf();
    // The screen holds the list and the list may hold this callback, so the screen is captured
    // weakly.
    poiListViewController_ = places->placeList(firstRow, pid, [weak](const base::Value& place) {
        if (const auto screen = weak.lock()) {
            screen->didSlectedPoiItem(place);
        }
    });
    // Checked before the status bar is touched, so a list that could not be made leaves the screen
    // as it was.
    if (!poiListViewController_) {
        return;
    }
    ui::Application::sharedInstance().setStatusBarHidden(false);
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->presentModelViewController(poiListViewController_, KSModalViewStack::kSlideUp);
    }
}

// Both endings of the list come through here and both hide the status bar again, which
// clickPoiButton() had shown. A null place stops early: the earlier place name and id are kept,
// and no dismissal is asked for.
void KNWaterMarkEditViewController::didSlectedPoiItem(const base::Value& place) {
    ui::Application::sharedInstance().setStatusBarHidden(true);
    poiListViewController_.reset();
    if (!place.isDictionary()) {
        // The list closed itself.
        return;
    }
    if (const auto app = KSAppDelegate::sharedInstance()) {
        // The same style as in clickPoiButton(), so that the list is taken away the way it was
        // presented.
        app->dismissModelViewController(KSModalViewStack::kSlideUp);
    }
    if (const auto name = place.find("place_name").asString(); name && waterScrollView_) {
        auto weather = waterScrollView_->weatherItem();
        if (!weather) {
            // Before the weather came the place still shows.
            weather = std::make_shared<KNWeatherItem>();
        }
        weather->poiName = std::string(*name);
        waterScrollView_->setWeatherItem(weather);
    }
    // The id may arrive as text or as a number and is kept as text, so 42 becomes "42". When it is
    // absent the old id is cleared, and the next opening marks the city again if it is known.
    const base::Value& id = place.find("place_id");
    if (const auto text = id.asString()) {
        placeId_ = std::string(*text);
    } else if (const auto number = id.asInt64()) {
        placeId_ = std::to_string(*number);
    } else {
        placeId_.reset();
    }
}

// --- Bar

void KNWaterMarkEditViewController::knImageToolBarClickLeftButton(KNImagePickerToolBar&) {
    if (const auto delegate = delegate_.lock()) {
        delegate->knWaterMarkEditViewControllerCancelEdit(*this);
    }
}

void KNWaterMarkEditViewController::knImageToolBarClickRightButton(KNImagePickerToolBar&) {
    // Locked once and held to the end of the method, so the delegate stays alive through its own
    // callback. Without a delegate or a pager neither the result nor the record is sent.
    const auto delegate = delegate_.lock();
    if (!delegate || !waterScrollView_) {
        return;
    }
    // The delegate may close the screen: what the record needs is taken first.
    const auto state = waterScrollView_->waterMarkState();
    const auto page = waterScrollView_->selectedBasePageView();
    const std::optional<uint32_t> chosen = page ? page->templateIndex() : std::nullopt;
    delegate->knWaterMarkEditViewControllerFinishEdit(*this, scrollImageView_ ? scrollImageView_->image() : nullptr,
                                                      state);
    // Keyed by the fixed template, not the pager's page, which adverts shift; an advert has none.
    if (const auto statistician = KNStatistician::sharedStatistican()) {
        statistician->addRecordWithIdentifier(
            kStatisticIdentifier, base::Array{base::Value("1")},
            chosen ? std::optional<std::string>(std::to_string(*chosen)) : std::nullopt, false);
    }
}
