/*
 * Keeps a draggable picture inside its page, and stacks a short saying over a date and a sender
 * line on a band at the foot. A drag and each layout end in the same clamping step, so a seal also
 * comes back when the page's bounds change. The band's page reads the shared weather record while
 * it lays out and then writes the shown saying back into it, so a layout changes data as well as
 * frames.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkSealPageView.h"

#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"

namespace {

using Frame = UIViewKNAdditions;

} // namespace

std::shared_ptr<KNWaterMarkSealPageView> KNWaterMarkSealPageView::create(const gfx::Rect& frame) {
    return make<KNWaterMarkSealPageView>(frame);
}

std::shared_ptr<KNWaterMarkSealPageView> KNWaterMarkSealPageView::create(const gfx::Rect& frame,
                                                                         std::string_view panImageName) {
    return create(frame, KCResManager::sharedInstance()->imageForKey(panImageName));
}

std::shared_ptr<KNWaterMarkSealPageView> KNWaterMarkSealPageView::create(const gfx::Rect& frame,
                                                                         gfx::ImagePtr panImage) {
    auto page = create(frame);
    // The size is read first because the picture is moved into the view on the next line. Without
    // a picture the seal gets a zero size.
    const gfx::Size size = panImage ? panImage->size() : gfx::Size();
    page->panImageView_->setImage(std::move(panImage));
    page->setPanImageViewSize(size);
    return page;
}

void KNWaterMarkSealPageView::buildParts() {
    KNWaterMarkBasePageView::buildParts();
    panImageView_ = ui::ImageView::create(gfx::Rect(0, 0, kFirstSide, kFirstSide));
    panImageView_->setExclusiveTouch(true);
    panImageView_->setUserInteractionEnabled(true);
    std::weak_ptr<KNWaterMarkSealPageView> weak =
        std::static_pointer_cast<KNWaterMarkSealPageView>(std::static_pointer_cast<KNView>(shared_from_this()));
    // The page owns the picture view, which holds the recogniser and so this closure. A strong
    // pointer here would close that ring and keep the page alive for good.
    auto pan = ui::PanGestureRecognizer::create([weak](ui::PanGestureRecognizer& recogniser) {
        const auto page = weak.lock();
        if (!page) {
            return;
        }
        page->dragSeal(recogniser.translationInView(page.get()));
        // Zeroing the translation makes each callback report only the movement since the last one.
        // Otherwise a drag of 5 points and then 3 more would move the seal by 5 and then by 8.
        recogniser.setTranslation({0, 0}, page.get());
    });
    pan->setMinimumNumberOfTouches(1);
    pan->setMaximumNumberOfTouches(1);
    panImageView_->addGestureRecognizer(pan);
    addSubview(panImageView_);
}

void KNWaterMarkSealPageView::setPanImageViewSize(gfx::Size size) {
    // On a page 320 high, a seal 95 high gets its top at 320 - 33 - 95 = 192 and its bottom at
    // 287.
    panImageView_->setFrame({kSealLeft, bounds().height() - kSealBottom - size.height, size.width, size.height});
}

void KNWaterMarkSealPageView::dragSeal(gfx::Point translation) {
    const gfx::Point centre = panImageView_->center();
    panImageView_->setCenter({centre.x + translation.x, centre.y + translation.y});
    limitPanImageViewInBounds();
}

void KNWaterMarkSealPageView::limitPanImageViewInBounds() {
    auto& seal = *panImageView_;
    if (bounds().contains(seal.frame())) {
        return;
    }
    // For a seal larger than the page these limits are negative, so the order of the checks
    // decides. On a page 320 wide, a seal 400 wide has maxX -80; from left -100 it goes to 0 and
    // then to -80, with its right edge at 320.
    const double maxX = bounds().width() - Frame::width(seal);
    const double maxY = bounds().height() - Frame::height(seal);
    if (Frame::left(seal) < 0) {
        Frame::setLeft(seal, 0);
    }
    if (Frame::left(seal) > maxX) {
        Frame::setLeft(seal, maxX);
    }
    if (Frame::top(seal) < 0) {
        Frame::setTop(seal, 0);
    }
    if (Frame::top(seal) > maxY) {
        Frame::setTop(seal, maxY);
    }
}

void KNWaterMarkSealPageView::layoutSubviews() {
    KNWaterMarkBasePageView::layoutSubviews();
    limitPanImageViewInBounds();
}

// --- The stamp

std::optional<std::string> KNWaterMarkChickenPageView::defaultEditLabelText() const {
    // An empty saying is not kept, so a later record can still supply the default. Once kept, it
    // no longer follows the record, whose saying changes with the member's words.
    if (!defaultWords_ && weatherItem() && !weatherItem()->shortWords.empty()) {
        defaultWords_ = weatherItem()->shortWords;
    }
    return defaultWords_;
}

void KNWaterMarkChickenPageView::setWeatherItem(std::shared_ptr<KNWeatherItem> item) {
    KNWaterMarkBasePageView::setWeatherItem(std::move(item));
    if (weatherItem()) {
        editLabel()->setText(weatherItem()->shortWords);
    }
    layoutIfNeeded();
}

void KNWaterMarkChickenPageView::layoutSubviews() {
    KNWaterMarkBasePageView::layoutSubviews();
    auto& band = *bgImageView();
    band.setFrame({0, bounds().height() - kBandHeight, bounds().width(), kBandHeight});
    band.setClipsToBounds(false);

    auto& stamp = *literatureImageView();
    // The picture is loaded once and sets the stamp's size; while none is found, the size stays
    // zero and each layout tries again.
    if (!stamp.image()) {
        stamp.setImage(oneScaleImageForKey("watermark_ji"));
        stamp.setFrame({{0, 0}, stamp.image() ? stamp.image()->size() : gfx::Size()});
    }
    Frame::setBottom(stamp, kBandHeight - 12);
    Frame::setRight(stamp, Frame::width(band) - 11);

    auto& from = *fromLabel();
    from.setFont(gfx::Font::systemFont(11));
    from.setText(std::string(kFromText));
    fitStringMaxWidth(from);
    // The text is stacked from the foot upwards, each line placed from the one below it. This top
    // is 113.5 - 15 = 98.5, so the date's bottom lies at 93.5 and the saying's bottom 10 above the
    // date's top.
    Frame::setTop(from, kBandHeight - 15);
    Frame::setLeft(from, 19);

    auto& date = *dateLabel();
    date.setText(weatherItem() && weatherItem()->date ? base::Date(*weatherItem()->date).format("yy/MM/dd") : "");
    date.setFont(gfx::Font::boldSystemFont(11));
    fitStringMaxWidth(date);
    Frame::setLeft(date, Frame::left(from));
    Frame::setBottom(date, Frame::top(from) - 5);

    auto& caption = *editLabel();
    caption.setFont(gfx::Font::systemFont(18));
    caption.setLineBreakMode(gfx::LineBreakMode::CharWrap);
    const auto& layer = caption.layer();
    layer->setShadowOpacity(0);
    layer->setShadowRadius(0);
    layer->setShadowColor(gfx::Color::clearColor());
    layer->setShadowOffset({0, 0});
    // Asked at every layout, so the first saying that comes is kept as the default.
    const auto fallback = defaultEditLabelText();
    // A saying the member has emptied falls back to the kept default, and that text then goes into
    // the record below.
    if (caption.text().empty()) {
        caption.setText(fallback.value_or(""));
    }
    // The label is sized before it is placed, as its bottom edge depends on the height the words
    // need.
    fitStringMaxSize(caption, {166, 43});
    Frame::setLeft(caption, 19);
    Frame::setBottom(caption, Frame::top(date) - 10);
    // The saying stays with the weather record that the pages and the state share.
    if (weatherItem()) {
        weatherItem()->shortWords = caption.text();
    }
}
