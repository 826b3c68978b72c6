/*
 * Shows a set of emoticons as a horizontally paged grid of animated pictures, with a page
 * indicator below. Each emoticon is a picture with a button over it; a tap hands the emoticon's
 * code to the host view, while a long press plays the picture in a bubble added to the key window.
 * The position of a record in the data source is the link between both paths: the grid places
 * records in that order, and the long press computes the same index back from the touch point. The
 * scroll view, line and page indicator must exist before the grid is filled or a skin is applied.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionContentView.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"
#include "KNClasses/Floors/Components/Widgets/KNPageControl.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// Empty when the skin has no colour for the key; each caller decides whether to fall back, keep
// the old colour or pass the empty value on.
std::optional<gfx::Color> skinColor(std::string_view key) {
    return KCResManager::sharedInstance()->colorForKey(key);
}

// The file of a record's picture: a bundle resource for the built-in sets, else the stored path.
std::string picturePathOf(const KNEmotion& record) {
    if (record.emotionPosition() != KNEmotion::kPositionBundle) {
        return record.emotionPath();
    }
    // A bundle record stores its path relative to the emoticon folder, so the folder is put in
    // front before the lookup. A resource that is not found becomes an empty path.
    const auto path =
        KLBundle::pathForResource(std::string(KNEmotionCacheManager::kBundleFolder) + "/" + record.emotionPath());
    return path ? path->string() : std::string();
}

} // namespace

// Building takes two stages because the subviews are wired with shared_from_this(), which works
// only once a shared pointer owns the page, so not inside the constructor. initSubviews() must
// precede loadScrollView(), which fills the scroll view and uses the page count made there.
std::shared_ptr<KNEmotionContentView> KNEmotionContentView::create(const KNEmotionLayoutData& layout,
                                                                   std::vector<KNEmotion> dataSource, double height) {
    auto page = KNView::make<KNEmotionContentView>(layout, std::move(dataSource), height);
    page->initSubviews();
    page->loadScrollView();
    page->setAutoresizingMask(ui::AutoresizingFlexibleHeight);
    return page;
}

KNEmotionContentView::KNEmotionContentView(const KNEmotionLayoutData& layout, std::vector<KNEmotion> dataSource,
                                           double height)
    : KNView({0, 0, kPageWidth, height}), emotionLayoutData_(layout), dataSource_(std::move(dataSource)) {
    setBackgroundColor(gfx::Color(0, 0, 0, 0));
    setAutoresizingMask(ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleHeight);
    playBgLeft_ = KCResManager::bundleImageNamed("chat_emotion_playbg_left");
    playBgMid_ = KCResManager::bundleImageNamed("chat_emotion_playbg_mid");
    playBgRight_ = KCResManager::bundleImageNamed("chat_emotion_playbg_right");
    // The bubble takes its size from the left background here and keeps it when the middle or
    // right background is swapped in. Without that image the size is zero.
    gifImageView_ = ui::ImageView::create(gfx::Rect{{0, 0}, playBgLeft_ ? playBgLeft_->size() : gfx::Size{}});
}

// While a long press is showing, the bubble hangs in the window and not in this page, so it has to
// be taken out explicitly or it would stay on screen after the page is gone.
KNEmotionContentView::~KNEmotionContentView() {
    hideGifPlay();
}

void KNEmotionContentView::initSubviews() {
    const auto& layout = emotionLayoutData_;
    const uint32_t perPage = static_cast<uint32_t>(layout.columns(kPageWidth) * layout.rows(kPageHeight));
    const uint32_t count = static_cast<uint32_t>(std::max(layout.emotionCount, 0));
    // Rounds up so that a partly filled page counts: 18 emoticons at 8 per page give (18 + 7) / 8
    // = 3. A count of zero gives no pages. The layout must yield at least one column and one row,
    // as their product is the divisor.
    numberOfPages_ = (count + perPage - 1) / perPage;

    scrollView_ = ui::ScrollView::create(bounds());
    scrollView_->setPagingEnabled(true);
    scrollView_->setContentSize({numberOfPages_ * kPageWidth, scrollView_->bounds().size.height});
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setBounces(false);
    scrollView_->setDelegate(std::dynamic_pointer_cast<KNEmotionContentView>(shared_from_this()));
    addSubview(scrollView_);

    auto line = ui::View::create({0, 0, numberOfPages_ * kPageWidth, 1});
    line->setTag(kLineTag);
    scrollView_->addSubview(line);

    // Added to the page itself and not to the scroll view, so it stays in place while the pages
    // move beneath it.
    pageControl_ = std::make_shared<KNPageControl>(gfx::Rect{0, bounds().size.height - 20, kPageWidth, 20});
    pageControl_->setNumberOfPages(static_cast<int32_t>(numberOfPages_));
    pageControl_->setCurrentPage(0);
    pageControl_->setUserInteractionEnabled(false);
    addSubview(pageControl_);
    applySkin();
}

void KNEmotionContentView::loadScrollView() {
    const auto& layout = emotionLayoutData_;
    const double width = scrollView_->bounds().size.width;
    const int32_t columns = layout.columns(width);
    const size_t perPage = static_cast<size_t>(columns * layout.rows(scrollView_->bounds().size.height));
    // Never reads past the records supplied. The page count comes from the layout's count alone,
    // so a shorter data source leaves the last slots blank.
    const size_t count = std::min(dataSource_.size(), static_cast<size_t>(std::max(layout.emotionCount, 0)));
    const auto highlighted = UIImageKNAdditions::middleStretchableImageWithKey("emotion_big_sel");
    // The buttons' actions hold the page weakly: the page owns the buttons through the scroll
    // view, and a strong pointer would close a cycle that keeps it alive.
    std::weak_ptr<KNEmotionContentView> weak = std::dynamic_pointer_cast<KNEmotionContentView>(shared_from_this());
    size_t k = 0;
    for (uint32_t page = 0; page < numberOfPages_ && k < count; ++page) {
        const double pageButtonX = std::floor(width * page + layout.buttonOriginalX);
        const double pagePictureX = std::floor(width * page + layout.emotionOriginalX);
        gfx::Point button{pageButtonX, static_cast<double>(layout.buttonOriginalY)};
        gfx::Point picture{pagePictureX, static_cast<double>(layout.emotionOriginalY)};
        for (size_t slot = 0; slot < perPage && k < count; ++slot, ++k) {
            const KNEmotion& record = dataSource_[k];
            // Order of adding is order of stacking: backdrop first, then the picture, then the
            // button on top so that it receives the touch. Emoticons of the default type get no
            // backdrop.
            if (record.emotionType() != KNEmotion::kTypeDefault) {
                auto backdrop = ui::View::create({picture, layout.emotionSize});
                backdrop->setTag(kBackdropTag);
                backdrop->setBackgroundColor(skinColor("51bPublisherEmotionBG").value_or(gfx::Color(0, 0, 0, 0)));
                scrollView_->addSubview(backdrop);
            }
            auto gif = KNGifImageView::create({picture, layout.emotionSize});
            gif->setBackgroundColor(gfx::Color(0, 0, 0, 0));
            gif->setImage(KNGifImage::imageWithContentsOfFile(picturePathOf(record)));
            scrollView_->addSubview(gif);

            auto tap = ui::Button::create({button, layout.buttonSize});
            // The code travels as the title of the disabled state, which is not drawn while the
            // button is enabled. sendTextToParentView() reads it back from there, so both must use
            // the same state.
            tap->setTitle(record.escapeCode(), ui::ControlStateDisabled);
            tap->setBackgroundImage(highlighted, ui::ControlStateHighlighted);
            tap->addTarget(this, ui::ControlEventTouchUpInside,
                           base::bindWeak(weak, [](KNEmotionContentView& self, ui::Control& sender) {
                               self.sendTextToParentView(static_cast<ui::Button&>(sender));
                           }));
            scrollView_->addSubview(tap);

            // Ends a row after its last column. The running index works across pages because a
            // page holds whole rows: with 4 columns and 2 rows, page two starts at k = 8 and its
            // first row ends at k = 11.
            if ((k + 1) % static_cast<size_t>(columns) == 0) {
                button = {pageButtonX, button.y + layout.buttonYvalueIncrement};
                picture = {pagePictureX, picture.y + layout.emotionYvalueIncrement};
            } else {
                button.x += layout.buttonXvalueIncrement;
                picture.x += layout.emotionXvalueIncrement;
            }
        }
    }
    judgeGifImageViewAnimation();
}

void KNEmotionContentView::sendTextToParentView(ui::Button& button) {
    const auto code = button.titleForState(ui::ControlStateDisabled);
    // The host is held weakly; if it is gone, the tap does nothing.
    if (auto host = parentView_.lock(); host && code) {
        host->addEmotionInText(*code);
    }
}

void KNEmotionContentView::setHidden(bool hidden) {
    KNView::setHidden(hidden);
    judgeGifImageViewAnimation();
}

void KNEmotionContentView::scrollViewDidScroll(ui::ScrollView& scrollView) {
    const double width = scrollView.bounds().size.width;
    if (width <= 0) {
        return;
    }
    // Picks the page that covers at least half of the width. With a width of 320, offset 150 gives
    // floor(-10 / 320) + 1 = 0 and offset 170 gives floor(10 / 320) + 1 = 1.
    const double page = std::floor((scrollView.contentOffset().x - 0.5 * width) / width) + 1;
    pageControl_->setCurrentPage(static_cast<int32_t>(page));
}

// Animations are switched when the scrolling has settled, not on each scroll step, so pictures
// coming into view during a swipe start only afterwards.
void KNEmotionContentView::scrollViewDidEndDecelerating(ui::ScrollView& /*scrollView*/) {
    judgeGifImageViewAnimation();
}

// Plays only pictures whose left edge lies strictly inside the visible span, and none while the
// page is hidden. With a width of 320 and offset 320, a picture at x = 330 plays while those at 10
// and 650 stop. The scroll view is missing until initSubviews() has run, hence the early return.
void KNEmotionContentView::judgeGifImageViewAnimation() {
    if (!scrollView_) {
        return;
    }
    const double left = scrollView_->contentOffset().x;
    const double right = left + scrollView_->bounds().size.width;
    for (const auto& view : scrollView_->subviews()) {
        auto gif = std::dynamic_pointer_cast<KNGifImageView>(view);
        if (!gif) {
            continue;
        }
        const double x = gif->frame().origin.x;
        if (isHidden() || x <= left || x >= right) {
            gif->stopAnimating();
        } else {
            gif->startAnimating();
        }
    }
}

// Recolours the existing views in place instead of rebuilding the grid. Buttons are recognised by
// their class and backdrops by their tag, so a new kind of subview that follows the skin needs its
// own case here.
void KNEmotionContentView::changeSkinAction(KCResManager& /*manager*/) {
    applySkin();
    const auto highlighted = UIImageKNAdditions::middleStretchableImageWithKey("emotion_big_sel");
    for (const auto& view : scrollView_->subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(view)) {
            button->setBackgroundImage(highlighted, ui::ControlStateHighlighted);
        } else if (view->tag() == kBackdropTag) {
            view->setBackgroundColor(skinColor("51bPublisherEmotionBG"));
        }
    }
}

void KNEmotionContentView::applySkin() {
    // The dots keep their previous colours when the skin defines none, whereas the scroll view and
    // the line below receive the lookup result as it is.
    if (const auto color = skinColor("50cPublisherEmotionPageControl")) {
        pageControl_->setDotColorCurrentPage(*color);
    }
    if (const auto color = skinColor("50dPublisherEmotionPageControlOther")) {
        pageControl_->setDotColorOtherPage(*color);
    }
    scrollView_->setBackgroundColor(skinColor("50bPublisherEmotionViewBG"));
    if (auto line = scrollView_->viewWithTag(kLineTag)) {
        line->setBackgroundColor(skinColor("50aPublisherEmotionLineColor"));
    }
}

void KNEmotionContentView::addLongPressRecognizer() {
    // A second recognizer would run longPressAction() twice for each event.
    if (hasLongPressRecognizer_) {
        return;
    }
    hasLongPressRecognizer_ = true;
    std::weak_ptr<KNEmotionContentView> weak = std::dynamic_pointer_cast<KNEmotionContentView>(shared_from_this());
    scrollView_->addGestureRecognizer(ui::LongPressGestureRecognizer::create(
        base::bindWeak(weak, [](KNEmotionContentView& self, auto& recognizer) { self.longPressAction(recognizer); })));
}

void KNEmotionContentView::longPressAction(ui::LongPressGestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    if (state == ui::GestureRecognizerState::Ended || state == ui::GestureRecognizerState::Cancelled ||
        state == ui::GestureRecognizerState::Failed) {
        hideGifPlay();
        // Forgetting the index lets the next press on the same emoticon show its bubble again.
        currentShowIndex_ = -1;
        return;
    }
    const int32_t perRow = std::max(emotionLayoutData_.oneRowCount, 1);
    const gfx::Point at = recognizer.locationInView(scrollView_.get());
    const int64_t x = static_cast<int64_t>(at.x);
    const int64_t y = static_cast<int64_t>(at.y);
    // The lower bound of 1 here and for the row height keeps the divisions below valid when the
    // view is very small.
    const int64_t columnWidth = std::max<int64_t>(1, static_cast<int64_t>(scrollView_->bounds().size.width / perRow));
    const int64_t lastColumn = static_cast<int64_t>(numberOfPages_) * perRow - 1;
    // A point left of the grid counts as past its end, as an unsigned column would.
    int64_t global = x / columnWidth;
    // Division truncates toward zero, so with columns 80 wide x = -30 still falls in column 0, and
    // x = -80 or less is the first to be redirected to the last column. With no pages the last
    // column is -1, which the index check below has to catch.
    if (global < 0 || global > lastColumn) {
        global = lastColumn;
    }
    const int64_t page = global / perRow;
    const int32_t column = static_cast<int32_t>(global % perRow);
    const int64_t rowHeight = std::max<int64_t>(1, static_cast<int64_t>(scrollView_->bounds().size.height * 0.5));
    const int32_t row = static_cast<int32_t>(std::clamp<int64_t>(y / rowHeight, 0, 1));
    // Inverse of the grid order, assuming two rows of perRow slots per page; it matches
    // loadScrollView() only for such a layout. With 4 per row, a width of 320 and a height of 200,
    // the point (500, 130) gives global column 6, so page 1, column 2, row 1, and index 2 + 8 + 4
    // = 14.
    const int64_t index = column + 2 * perRow * page + perRow * row;
    // The recognizer reports repeatedly while the finger moves; staying on one emoticon must not
    // restart its animation.
    if (index == currentShowIndex_) {
        return;
    }
    if (index < 0 || index >= emotionLayoutData_.emotionCount || index >= static_cast<int64_t>(dataSource_.size())) {
        hideGifPlay();
        return;
    }
    currentShowIndex_ = static_cast<int32_t>(index);
    const std::string& path = dataSource_[static_cast<size_t>(index)].emotionPath();
    // Keeps what follows the last slash, or the whole path when there is none, since the lookup
    // below adds the bundle folder itself.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // Clears the previous player first; called after the new one is added, it would remove that
    // one too.
    hideGifPlay();
    auto player = KNGifImageView::create();
    // Only pictures of the bundle's emoticon folder appear.
    const auto file = KLBundle::pathForResource(std::string(KNEmotionCacheManager::kBundleFolder) + "/" + name);
    const auto image = file ? KNGifImage::imageWithContentsOfFile(*file) : nullptr;
    player->setImage(image);
    // Besides returning the frame, this call moves the bubble and chooses its background. Only the
    // size is used below, because the player is placed in the bubble's own coordinates.
    const gfx::Rect bubble = getRectByXIndex(column, row);
    // The frames are pixels of the file: shown at the screen's scale.
    gfx::Size size;
    // At a scale of 2, a frame 120 pixels wide is shown 60 wide. Without an image the size stays
    // zero and the bubble appears with no picture in it.
    if (image && !image->images().empty()) {
        const auto& first = image->images().front();
        size = {first->pixelWidth() / gfx::Screen::scale(), first->pixelHeight() / gfx::Screen::scale()};
    }
    // Centred across the bubble and 10 above its vertical middle: in a bubble of 100 by 120, a 60
    // by 60 picture starts at (20, 20).
    player->setFrame({{bubble.size.width / 2 - size.width / 2, bubble.size.height / 2 - 10 - size.height / 2}, size});
    gifImageView_->addSubview(player);
    if (auto window = ui::Application::sharedInstance().keyWindow()) {
        window->addSubview(gifImageView_);
    }
    gifImageView_->setHidden(false);
}

gfx::Rect KNEmotionContentView::getRectByXIndex(int32_t column, int32_t row) {
    const gfx::Size size = gifImageView_->frame().size;
    // Column 0 gives -22 and is held at the left edge with the left background; column 1 gives 58
    // and uses the middle one. A bubble that would pass the right edge is pushed back: on a page
    // 320 wide with a bubble of 110, column 3 moves from 218 to 210.
    double left = column * 80.0 - 22;
    if (left < 0) {
        left = 0;
        gifImageView_->setImage(playBgLeft_);
    } else if (left > kPageWidth - size.width) {
        left = kPageWidth - size.width;
        gifImageView_->setImage(playBgRight_);
    } else {
        gifImageView_->setImage(playBgMid_);
    }
    // Measured up from the bottom of the screen, with the second row 75 lower: on a screen 568
    // high the bubble's top is at 233 for row 0 and 308 for row 1.
    const gfx::Rect frame{{left, gfx::Screen::bounds().size.height - 335 + row * 75.0}, size};
    gifImageView_->setFrame(frame);
    return frame;
}

void KNEmotionContentView::hideGifPlay() {
    if (!gifImageView_) {
        return;
    }
    // Takes the last child afresh each time, because every removal changes the list being walked.
    while (!gifImageView_->subviews().empty()) {
        gifImageView_->subviews().back()->removeFromSuperview();
    }
    gifImageView_->removeFromSuperview();
}
