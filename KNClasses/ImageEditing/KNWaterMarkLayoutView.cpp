/*
 * Lays a watermark page out from its foot upwards. A running bottom edge starts at the margin, and
 * each line that is placed moves it up, so what remains above the weather line is the room for the
 * editable words. Text and hidden states are settled in the same pass, since every size depends on
 * them. The derived pages run this layout first and then place their own number or picture.
 */
#include "KNClasses/ImageEditing/KNWaterMarkLayoutView.h"

#include <algorithm>

void KNWaterMarkLayoutView::buildParts() {
    KNWaterMarkBasePageView::buildParts();
    editLabel()->setFont(gfx::Font::boldSystemFont(18));
    for (const auto& label : {weatherTypeLabel(), temperatureLabel(), pmValueLabel(), locationLabel(), dateLabel()}) {
        label->setFont(gfx::Font::systemFont(13));
    }
}

// On a page 400 high whose lines are each 16 high, bottom starts at 388; the date lands at 372,
// the place at 354 and the weather at 336, which leaves 330 as the foot of the words.
void KNWaterMarkLayoutView::layoutSubviews() {
    KNWaterMarkBasePageView::layoutSubviews();
    const gfx::Rect area = bounds();
    bgImageView()->setFrame(area);
    const double width = area.width() - 2 * kMargin;
    double bottom = area.height() - kMargin;

    // The foot band, from the bottom up: date, place, weather.
    fitStringMaxSize(*dateLabel(), {width, 20});
    dateLabel()->setFrame(
        {kMargin, bottom - dateLabel()->frame().height(), dateLabel()->frame().width(), dateLabel()->frame().height()});
    // From here on bottom is the lower edge of the next line up.
    bottom = dateLabel()->frame().y() - 2;

    const bool showsPlace = needShowLocationInfo();
    locationLabel()->setHidden(!showsPlace);
    locationIconImageView()->setHidden(!showsPlace);
    if (showsPlace) {
        if (locationLabel()->text().empty()) {
            locationLabel()->setText(defaultLocationTextString());
        }
        // The pin stands on one line of text.
        const gfx::Size icon = locationIconImageView()->image() ? gfx::Size(12, 16) : gfx::Size();
        fitStringMaxSize(*locationLabel(), {width - icon.width - 4, 20});
        const double height = std::max(icon.height, locationLabel()->frame().height());
        locationIconImageView()->setFrame({kMargin, bottom - height, icon.width, icon.height});
        locationLabel()->setFrame({kMargin + icon.width + (icon.width > 0 ? 4 : 0), bottom - height,
                                   locationLabel()->frame().width(), locationLabel()->frame().height()});
        // Only a shown place uses up height; without it the weather line moves down into its room.
        bottom -= height + 2;
    }

    double x = kMargin;
    double lineHeight = 0;
    for (const auto& label : {weatherTypeLabel(), temperatureLabel(), pmValueLabel()}) {
        fitStringMaxSize(*label, {width, 20});
        lineHeight = std::max(lineHeight, label->frame().height());
    }
    // A second pass, because the tallest of the three labels must be known before one is placed. A
    // label of no width adds no gap: widths 40, 0 and 30 give x 12, 58 and 58.
    for (const auto& label : {weatherTypeLabel(), temperatureLabel(), pmValueLabel()}) {
        label->setFrame({x, bottom - lineHeight, label->frame().width(), label->frame().height()});
        x += label->frame().width() + (label->frame().width() > 0 ? 6 : 0);
    }
    bottom -= lineHeight + 6;

    // Empty words take the template's own.
    if (editLabel()->text().empty()) {
        // The default goes into the label itself, so later passes find text there and leave it.
        // While there is no default the label stays empty and each pass asks again.
        editLabel()->setText(defaultEditLabelText().value_or(""));
    }
    // The maximum keeps the height from going negative on a page too low for the band.
    fitStringMaxSize(*editLabel(), {width, std::max(0.0, bottom - kMargin)});
    editLabel()->setFrame(
        {kMargin, bottom - editLabel()->frame().height(), editLabel()->frame().width(), editLabel()->frame().height()});
}

void KNWaterMarkLiteratureHView::buildParts() {
    KNWaterMarkTemplateView::buildParts();
    auto number = KNFlipNumberView::create();
    number->setValue(kFirstNumber);
    number->digits()->setFont(gfx::Font::boldSystemFont(30));
    setNumberView(number);
    // Inside the background picture, which the layout stretches over the whole page, so the number
    // can be placed in page coordinates.
    bgImageView()->addSubview(number);
}

void KNWaterMarkLiteratureHView::layoutSubviews() {
    KNWaterMarkTemplateView::layoutSubviews();
    // Two digits in the top right corner.
    numberView()->setFrame({bounds().width() - kMargin - 60, kMargin, 60, 44});
}

std::optional<std::string> KNWaterMarkChickenPageView::defaultEditLabelText() const {
    // Until the weather brings a saying this answers nothing, and the layout asks again on its
    // next pass.
    if (!defaultWords_ && weatherItem() && !weatherItem()->shortWords.empty()) {
        defaultWords_ = weatherItem()->shortWords;
    }
    return defaultWords_;
}

std::shared_ptr<KNWatermarkLayoutCommercialView> KNWatermarkLayoutCommercialView::create(const gfx::Rect& frame,
                                                                                         gfx::ImagePtr image) {
    auto page = make<KNWatermarkLayoutCommercialView>(frame);
    page->adWatermarkImageView_ = ui::ImageView::create(std::move(image));
    page->addSubview(page->adWatermarkImageView_);
    return page;
}

void KNWatermarkLayoutCommercialView::layoutSubviews() {
    KNWaterMarkLayoutView::layoutSubviews();
    // Pages made through the inherited constructors have no picture view, and the view may hold no
    // image. A 640 by 200 picture becomes 320 by 100, its lower edge on the page's.
    if (adWatermarkImageView_ && adWatermarkImageView_->image()) {
        // Pictures of adverts are drawn at twice the screen density.
        const gfx::Size size = adWatermarkImageView_->image()->size().scaled(0.5);
        adWatermarkImageView_->setFrame({0, bounds().height() - size.height, size.width, size.height});
    }
}
