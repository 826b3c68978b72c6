/*
 * Lays watermark pages side by side in a paging scroll view and keeps one selected index in step
 * between the offset, the page control and the shared state. A chosen index moves the offset,
 * while scrolling computes the index back from the offset. Weather comes in through callbacks and
 * goes on to the pages; taps handed over by a page open the text bar or the number picker, which
 * write to the selected page. The order of pagesArray_ decides both frames and indexes. The state
 * must be set before a type or an index is, since both write through it unchecked.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkScrollView.h"

#include "KNClasses/Floors/ImageEditing/KNWaterMarkLayoutView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLiteratureView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkSealPageView.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/HUD.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <algorithm>
#include <cmath>
#include <string>

// A null state gives a bare pager, with its helpers but without scroll settings, delegate or
// pages. Otherwise the delegate has to be in place before the state, because setting the state
// asks it for the ad pages.
std::shared_ptr<KNWaterMarkScrollView>
KNWaterMarkScrollView::create(const gfx::Rect& frame, std::shared_ptr<KNWaterMarkState> state,
                              std::weak_ptr<KNWaterMarkScrollViewDelegate> delegate) {
    auto pager = std::make_shared<KNWaterMarkScrollView>(frame);
    pager->makeParts();
    if (!state) {
        return pager;
    }
    pager->initialParam();
    pager->watermarkDelegate_ = std::move(delegate);
    // The page of an earlier visit keeps the member's words and number.
    const auto remembered = state->waterMarkBasePageView;
    // This call ends in setSelectedPageIndex, which overwrites the state's page with the newly
    // built one. That is why the remembered page is copied beforehand and put back afterwards.
    pager->setWaterMarkState(std::move(state));
    pager->setSelectPageView(remembered);
    return pager;
}

// A pager with a state of its own and no watermark delegate, so it has the fixed templates only.
std::shared_ptr<KNWaterMarkScrollView> KNWaterMarkScrollView::create(const gfx::Rect& frame) {
    auto pager = std::make_shared<KNWaterMarkScrollView>(frame);
    pager->makeParts();
    pager->initialParam();
    pager->waterMarkState_ = std::make_shared<KNWaterMarkState>();
    pager->setType(0);
    return pager;
}

// The parts are made in create and not here, because shared_from_this() works only once
// make_shared has finished.
KNWaterMarkScrollView::KNWaterMarkScrollView(const gfx::Rect& frame) : ui::ScrollView(frame) {}

KNWaterMarkScrollView::~KNWaterMarkScrollView() = default;

std::weak_ptr<KNWaterMarkScrollView> KNWaterMarkScrollView::weakSelf() {
    return std::static_pointer_cast<KNWaterMarkScrollView>(shared_from_this());
}

void KNWaterMarkScrollView::initialParam() {
    setUserInteractionEnabled(true);
    setBackgroundColor(gfx::Color::clearColor());
    // The pager is its own scroll delegate, so the scroll callbacks below can arrive from here on,
    // even before a state is set.
    setDelegate(std::static_pointer_cast<KNWaterMarkScrollView>(shared_from_this()));
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setPagingEnabled(true);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    setCanCancelContentTouches(true);
}

// False for null as well, since dynamic_cast passes null through.
bool KNWaterMarkScrollView::isChickenSealWaterMark(const KNWaterMarkBasePageView* page) {
    return dynamic_cast<const KNWaterMarkChickenPageView*>(page) != nullptr;
}

// --- Pages

void KNWaterMarkScrollView::tileAllPage() {
    // This takes the page control out of the view too, so callers build it again afterwards.
    removeAllSubviews();
    pagesArray_.clear();
    const gfx::Rect frame = bounds();
    const auto seal = [&](std::string_view name) {
        auto page = KNWaterMarkSealPageView::create(frame, name);
        page->setPanImageViewSize({kSealSide, kSealSide});
        return std::shared_ptr<KNWaterMarkBasePageView>(page);
    };
    // The fixed templates in their order; true: the page hands its taps to the pager.
    const std::pair<std::shared_ptr<KNWaterMarkBasePageView>, bool> pages[] = {
        {KNWaterMarkBasePageView::make<KNWaterMarkLayoutAView>(frame), false},
        {KNWaterMarkBasePageView::make<KNWaterMarkChickenPageView>(frame), true},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureJView>(frame), false},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureLView>(frame), true},
        {seal("watermark_seal_clown"), false},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureFView>(frame), true},
        {seal("watermark_seal_eat"), false},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureKView>(frame), false},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureIView>(frame), false},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureHView>(frame), true},
        {KNWaterMarkBasePageView::make<KNWaterMarkLayoutDView>(frame), false},
        {seal("watermark_seal_gay"), false},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureNView>(frame), true},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureGView>(frame), true},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureOView>(frame), true},
        {KNWaterMarkBasePageView::make<KNWaterMarkLiteratureMView>(frame), true},
    };
    // The index is the place in the table, 0 to 15, and is given before ad pages go in. An ad page
    // inserted at 3 moves the L page to position 4, but its template index stays 3.
    uint32_t templateIndex = 0;
    for (const auto& [page, forwards] : pages) {
        page->setTemplateIndex(templateIndex++);
        if (forwards) {
            page->setDelegate(std::static_pointer_cast<KNWaterMarkScrollView>(shared_from_this()));
        }
        addWaterMarkPageView(page);
    }
    // The pages are new and have not seen a weather record that came earlier.
    if (weatherItem_) {
        setWeatherItem(weatherItem_);
    }
}

void KNWaterMarkScrollView::insertAdWatermarks() {
    const auto delegate = watermarkDelegate_.lock();
    if (!delegate) {
        return;
    }
    const auto items = delegate->watermarkItemArrayOfAdWatermarks();
    if (!items) {
        return;
    }
    // Each item is placed in the list as it has grown so far. If two items both ask for index 2,
    // the later one takes 2 and pushes the earlier one to 3.
    for (const auto& item : *items) {
        if (!item) {
            continue;
        }
        std::shared_ptr<KNWaterMarkBasePageView> page;
        if (item->type == KNAdWatermarkItem::kTypeSeal) {
            auto seal = KNWaterMarkSealPageView::create(bounds(), item->watermarkImage);
            seal->setAdWatermarkItem(item);
            const gfx::Size size = item->watermarkImage ? item->watermarkImage->size() : gfx::Size();
            // A 300 by 200 image is shown at 150 by 100; without an image the size is empty.
            seal->setPanImageViewSize(size.scaled(0.5));
            page = seal;
        } else if (item->type == KNAdWatermarkItem::kTypeLayout) {
            auto layout = KNWatermarkLayoutCommercialView::create(bounds(), item->watermarkImage);
            layout->setAdWatermarkItem(item);
            page = layout;
        } else {
            continue;
        }
        if (weatherItem_) {
            page->setWeatherItem(weatherItem_);
        }
        // One index serves both lists, so it must be valid in both. They match here because the
        // pages are the only subviews until buildPageControl runs. An index past the end, such as
        // 40 among 16 pages, appends the page instead.
        if (item->index < pagesArray_.size() && item->index < subviews().size()) {
            pagesArray_.insert(pagesArray_.begin() + item->index, page);
            insertSubview(page, item->index);
        } else {
            pagesArray_.push_back(page);
            addSubview(page);
        }
    }
    resetContentSize();
    setNeedsLayout();
}

void KNWaterMarkScrollView::addWaterMarkPageView(const std::shared_ptr<KNWaterMarkBasePageView>& page) {
    pagesArray_.push_back(page);
    addSubview(page);
    resetContentSize();
    setNeedsLayout();
}

// --- Choice and state

void KNWaterMarkScrollView::setWaterMarkState(std::shared_ptr<KNWaterMarkState> state) {
    waterMarkState_ = std::move(state);
    if (!waterMarkState_) {
        waterMarkState_ = std::make_shared<KNWaterMarkState>();
    }
    // The type is copied directly, not through setType, which would select page 0 and so overwrite
    // the index that the last step here reads from the state.
    type_ = waterMarkState_->type;
    setWeatherItem(waterMarkState_->weatherItem);
    tileAllPage();
    insertAdWatermarks();
    buildPageControl();
    // This comes last because it looks up the page and updates the page control, and both must
    // exist by then.
    setSelectedPageIndex(waterMarkState_->selectedWaterMarkIndex);
}

// Starts over with new pages at index 0; words and numbers in the old pages go with them. The
// state must not be null.
void KNWaterMarkScrollView::setType(int32_t type) {
    type_ = type;
    waterMarkState_->type = type;
    tileAllPage();
    setSelectedPageIndex(0);
    buildPageControl();
    setNeedsLayout();
}

void KNWaterMarkScrollView::setWeatherItem(std::shared_ptr<KNWeatherItem> item) {
    weatherItem_ = std::move(item);
    // Only a real record reaches the pages. Null clears the pager's copy and the state's, while
    // pages already built keep what they show.
    if (weatherItem_) {
        for (const auto& page : pagesArray_) {
            page->setWeatherItem(weatherItem_);
        }
    }
    if (waterMarkState_) {
        waterMarkState_->weatherItem = weatherItem_;
    }
}

// The index is not clamped: one past the pages is stored as it is, and the state's page then
// becomes null.
void KNWaterMarkScrollView::setSelectedPageIndex(uint32_t index, bool animated) {
    selectedPageIndex_ = index;
    resetContentOffsetFromSelectPageIndex(animated);
    waterMarkState_->selectedWaterMarkIndex = index;
    waterMarkState_->waterMarkBasePageView = selectedBasePageView();
    if (pageControl_) {
        pageControl_->setCurrentPage(int(index));
    }
}

std::shared_ptr<KNWaterMarkBasePageView> KNWaterMarkScrollView::selectedBasePageView() const {
    return selectedPageIndex_ < pagesArray_.size() ? pagesArray_[selectedPageIndex_] : nullptr;
}

void KNWaterMarkScrollView::setSelectPageView(const std::shared_ptr<KNWaterMarkBasePageView>& page) {
    // Nothing happens for a null page, for the page already in place, or when the selected index
    // has no page to replace.
    if (selectedPageIndex_ >= pagesArray_.size() || !page || page == pagesArray_[selectedPageIndex_]) {
        return;
    }
    const auto old = pagesArray_[selectedPageIndex_];
    // The newcomer takes over the old page's way of handling taps. Its own delegate is cleared
    // first, since it may still point to the pager of an earlier visit.
    const bool forwarded = old->hasDelegate();
    page->setDelegate({});
    if (forwarded) {
        page->setDelegate(std::static_pointer_cast<KNWaterMarkScrollView>(shared_from_this()));
    }
    old->removeFromSuperview();
    page->setUserInteractionEnabled(true);
    pagesArray_[selectedPageIndex_] = page;
    addSubview(page);
    waterMarkState_->waterMarkBasePageView = selectedBasePageView();
    if (pageControl_) {
        // addSubview put the page on top of the page control. The page's frame is set later by
        // layoutSubviews.
        bringSubviewToFront(pageControl_);
    }
    resetContentOffsetFromSelectPageIndex(false);
}

// --- Geometry

gfx::Rect KNWaterMarkScrollView::frameForPageIndex(size_t index) const {
    // With a width of 320, page 3 starts at x 960.
    return {bounds().width() * double(index), 0, bounds().width(), bounds().height()};
}

void KNWaterMarkScrollView::resetContentSize() {
    setContentSize({bounds().width() * double(pagesArray_.size()), bounds().height()});
}

void KNWaterMarkScrollView::resetContentOffsetFromSelectPageIndex(bool animated) {
    // A chosen index stands as it is, also one past the pages; only the member's scrolling picks another.
    movingToSelection_ = true;
    // While the flag is up, scrollViewDidScroll ignores the callbacks raised by this call.
    // Otherwise it would recompute the index from the offset and clamp it, turning 20 among 16
    // pages into 15.
    setContentOffset({frameForPageIndex(selectedPageIndex_).x(), contentOffset().y}, animated);
    movingToSelection_ = false;
}

uint32_t KNWaterMarkScrollView::computeNewCurrentPageIndex() const {
    const double width = bounds().width();
    // Guards the division below, and the size() - 1 that would wrap round for an empty list.
    if (width <= 0 || pagesArray_.empty()) {
        return 0;
    }
    // Adding half a width rounds to the nearest page. At width 320, offset 470 gives 630 / 320, so
    // page 1, and offset 500 gives 660 / 320, so page 2. The clamp takes care of offsets pulled
    // beyond either end.
    const double index = std::floor((contentOffset().x + width / 2) / width);
    return uint32_t(std::clamp(index, 0.0, double(pagesArray_.size() - 1)));
}

void KNWaterMarkScrollView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    for (size_t i = 0; i < pagesArray_.size(); ++i) {
        pagesArray_[i]->setFrame(frameForPageIndex(i));
    }
    const auto parent = superview();
    // The text bar hangs in the parent, not in the pager, and its tag tells whether this parent
    // has one. If not, as on the first layout or after a move to another parent, the old bar is
    // dropped first, because buildPushUpTextView does nothing while one is held.
    if (parent && !parent->viewWithTag(kTextBarTag)) {
        if (pushUpTextView_) {
            pushUpTextView_->removeFromSuperview();
        }
        pushUpTextView_.reset();
        buildPushUpTextView();
        if (pushUpTextView_) {
            pushUpTextView_->setTag(kTextBarTag);
        }
    }
}

void KNWaterMarkScrollView::buildPushUpTextView() {
    const auto parent = superview();
    if (pushUpTextView_ || !parent) {
        return;
    }
    // The bar waits just under the parent's bottom edge, and its field reports to the pager, which
    // moves the words to and from the page.
    pushUpTextView_ =
        KNPushUpTextView::create({0, parent->bounds().height(), parent->bounds().width(), KNPushUpTextView::kHeight});
    pushUpTextView_->innerTextField()->setDelegate(std::static_pointer_cast<KNWaterMarkScrollView>(shared_from_this()));
    parent->addSubview(pushUpTextView_);
}

// --- Page control

void KNWaterMarkScrollView::buildPageControl() {
    if (pageControl_) {
        pageControl_->removeFromSuperview();
    }
    pageControl_ = ui::PageControl::create();
    pageControl_->setNumberOfPages(int(pagesArray_.size()));
    // The control is held by the pager, so the handler must not hold the pager strongly in return.
    std::weak_ptr<KNWaterMarkScrollView> weak = weakSelf();
    pageControl_->addTarget(this, ui::ControlEventValueChanged, [weak](ui::Control& control) {
        if (const auto self = weak.lock()) {
            self->setSelectedPageIndex(uint32_t(static_cast<ui::PageControl&>(control).currentPage()));
        }
    });
    addSubview(pageControl_);
    resetPageControlFrame();
}

void KNWaterMarkScrollView::resetPageControlFrame() {
    if (!pageControl_) {
        return;
    }
    const gfx::Size size = pageControl_->sizeForNumberOfPages(int(pagesArray_.size()));
    // The control lies in the scrolling content, so the offset is added to keep it centred on
    // screen: offset 640, width 320 and a control 120 wide give x 740. The added 10 lets it reach
    // 10 points below the bottom edge.
    pageControl_->setFrame({contentOffset().x + (bounds().width() - size.width) / 2,
                            bounds().height() - size.height + 10, size.width, size.height});
}

// --- Scrolling

void KNWaterMarkScrollView::scrollViewDidScroll(ui::ScrollView&) {
    if (!waterMarkState_ || movingToSelection_) {
        return;
    }
    // The index is stored without setSelectedPageIndex, which would move the offset and snap the
    // page while the member is still dragging.
    selectedPageIndex_ = computeNewCurrentPageIndex();
    waterMarkState_->selectedWaterMarkIndex = selectedPageIndex_;
    if (pageControl_) {
        pageControl_->setCurrentPage(int(selectedPageIndex_));
    }
    resetPageControlFrame();
    // The HUDs lie in the content as well and would scroll away with the page.
    for (const auto& hud : ui::HUD::allHUDsForView(*this)) {
        hud->setCenter({contentOffset().x + bounds().width() / 2, hud->center().y});
    }
    if (pushUpTextView_) {
        pushUpTextView_->resignFirstResponder();
    }
    if (const auto delegate = watermarkDelegate_.lock()) {
        delegate->waterMarkScrollViewDidScroll(*this);
    }
}

void KNWaterMarkScrollView::scrollViewDidEndDecelerating(ui::ScrollView&) {
    // Once the scroll has come to rest, this aligns the offset with the page and updates the
    // state's page, which scrollViewDidScroll leaves alone.
    setSelectedPageIndex(computeNewCurrentPageIndex());
}

// --- Words and numbers

bool KNWaterMarkScrollView::editLabelTap(KNWaterMarkBasePageView&) {
    // The bar may not exist yet if no layout has run in a parent. Giving it the focus starts the
    // editing, and textFieldDidBeginEditing then fills in the words.
    buildPushUpTextView();
    if (pushUpTextView_) {
        pushUpTextView_->becomeFirstResponder();
    }
    return true;
}

bool KNWaterMarkScrollView::editNumberViewTap(KNWaterMarkBasePageView&, uint32_t) {
    // The number passed in is not used; the picker reads it from the selected page when it slides
    // up.
    setNumPickerViewAnimationHidden(false);
    return true;
}

bool KNWaterMarkScrollView::tapOtherArea(KNWaterMarkBasePageView&) {
    if (pushUpTextView_) {
        pushUpTextView_->resignFirstResponder();
    }
    // The test keeps the slide from running when no picker is showing.
    if (const auto& picker = numPickerView(); picker && !picker->isHidden()) {
        setNumPickerViewAnimationHidden(true);
    }
    return true;
}

void KNWaterMarkScrollView::textFieldDidBeginEditing(ui::TextField& textField) {
    const auto page = selectedBasePageView();
    // The active caption matters on pages with two of them: its words are the ones that the field
    // starts with.
    if (page && page->activeEditLabel()) {
        textField.setText(page->activeEditLabel()->text());
    }
}

void KNWaterMarkScrollView::endTextEditing(ui::TextField& textField) {
    if (const auto page = selectedBasePageView()) {
        page->setEditLabelText(textField.text());
    }
    // The words are already stored by now, so giving up the focus can at most store the same text
    // again through textFieldDidEndEditing.
    if (pushUpTextView_ && pushUpTextView_->isFirstResponder()) {
        pushUpTextView_->resignFirstResponder();
    }
}

bool KNWaterMarkScrollView::textFieldShouldReturn(ui::TextField& textField) {
    endTextEditing(textField);
    return true;
}

void KNWaterMarkScrollView::textFieldDidEndEditing(ui::TextField& textField) {
    // Editing can also end without Return, as when tapOtherArea takes the focus away, and the
    // words are kept then too.
    if (const auto page = selectedBasePageView()) {
        page->setEditLabelText(textField.text());
    }
}

// --- Weather

void KNWaterMarkScrollView::makeParts() {
    const std::weak_ptr<KNWaterMarkScrollView> weak = weakSelf();
    weather_ = std::make_shared<KNWaterMarkWeather>(KNWaterMarkWeather::Events{
        base::bindWeak(weak, [](KNWaterMarkScrollView& pager) { pager.showLoading(); }),
        base::bindWeak(weak, [](KNWaterMarkScrollView& pager, std::shared_ptr<KNWeatherItem> item) {
            // A null item leaves the last weather in place, but the loading sign goes away either
            // way.
            if (item) {
                pager.setWeatherItem(std::move(item));
            }
            pager.hiddenLoading();
        })});
    weather_->start();
    // The picker borrows the pager by reference and its callback holds a plain this, so it must
    // not be used after the pager is gone.
    numberPicker_ = std::make_shared<KNWaterMarkNumberPicker>(*this, [this] { return selectedBasePageView(); });
}

void KNWaterMarkScrollView::startUpdateWeather() {
    // The flag says whether a record is already held; a new one comes back through the events set
    // in makeParts.
    weather_->update(weatherItem_ != nullptr);
}

void KNWaterMarkScrollView::showLoading() {
    auto hud = ui::HUD::showHUDAddedTo(std::static_pointer_cast<ui::View>(shared_from_this()), true);
    hud->setMode(ui::HUD::Mode::Indeterminate);
    hud->setLabelText(std::string(kLoadingText));
    hud->setMargin(10);
    hud->setOpacity(0.6);
    hud->setRemoveFromSuperViewOnHide(true);
    // The frame is set before the centre, because setting a frame also moves the view.
    hud->setFrame({0, 0, 80, 80});
    hud->setCenter({bounds().width() / 2, bounds().height() / 2});
}

void KNWaterMarkScrollView::hiddenLoading() {
    ui::HUD::hideAllHUDsForView(*this, true);
}

// --- Output

gfx::ImagePtr KNWaterMarkScrollView::renderSelectedPageViewAsImage() {
    const auto page = selectedBasePageView();
    if (!page) {
        return nullptr;
    }
    // Both steps run without animation, so the page is in place and the HUDs are dismissed before
    // the snapshot that follows at once. Only the page itself is drawn; the page control is its
    // sibling and stays out of the image.
    resetContentOffsetFromSelectPageIndex(false);
    ui::HUD::hideAllHUDsForView(*this, false);
    return ui::Snapshot::view(*page);
}
