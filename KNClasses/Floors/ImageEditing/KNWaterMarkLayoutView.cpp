/*
 * Places the parts of the watermark templates, each class arranging the same labels and weather
 * icon in its own way. A layout pass runs the base layout, stops if there is no weather item,
 * sizes the background panel, then fits and places the parts one after another, in coordinates of
 * that panel. Many positions are read from the frame of a part placed earlier, so the order of the
 * statements is part of the layout. The advert page at the end stands apart: it shows one picture
 * and uses no weather.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkLayoutView.h"

#include "KNClasses/Floors/Shell/Screens/UIViewKNAdditions.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Date.h"

#include <algorithm>

namespace {

using Frame = UIViewKNAdditions;

// An image view without a picture counts as size zero, so a panel or line sized from it collapses
// instead of failing on null.
gfx::Size imageSizeOf(const ui::ImageView& view) {
    return view.image() ? view.image()->size() : gfx::Size();
}

// A view added to the panel on the first layout and only re-placed afterwards.
std::shared_ptr<ui::ImageView> lineMadeOnce(std::shared_ptr<ui::ImageView>& line, ui::View& panel,
                                            std::string_view key) {
    // The reference is to the caller's member, so the view made here is remembered. Layout runs
    // many times, and without the check each pass would add another line to the panel.
    if (!line) {
        line = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey(key));
        panel.addSubview(line);
    }
    return line;
}

} // namespace

void KNWaterMarkLayoutView::buildParts() {
    KNWaterMarkBasePageView::buildParts();
    // A part that a template never places shows nothing.
    locationIconImageView()->setFrame({});
}

// The scale is absolute, not multiplied onto the last one, so repeated layouts do not shrink the
// panel further. At 0.8 a panel 300 points high shows as 240.
void KNWaterMarkLayoutView::fitBgImageViewScale() {
    bgImageView()->setTransform(gfx::AffineTransform::identity());
    if (isLandscapeLayout()) {
        bgImageView()->setTransform(gfx::AffineTransform::makeScale(0.8, 0.8));
    }
}

// Sets the flag both ways, so the label and its icon come back once there is a place name.
void KNWaterMarkLayoutView::checkHiddenLocationInfoOrNot() {
    const bool hidden = locationLabel()->text().empty();
    locationLabel()->setHidden(hidden);
    locationIconImageView()->setHidden(hidden);
}

// The font is set before the fit, which has to measure the text in it. The fit changes the label's
// size, so callers align right, bottom or centre only afterwards.
void KNWaterMarkLayoutView::fitLine(ui::Label& label, double pointSize, bool bold) {
    label.setFont(bold ? gfx::Font::boldSystemFont(pointSize) : gfx::Font::systemFont(pointSize));
    fitStringMaxWidth(label);
}

// Reads the weather item without a check, so a layout must have returned early when there is none.
// A type without an icon clears the old picture and returns a zero size, which callers then build
// on.
gfx::Size KNWaterMarkLayoutView::showWeatherIcon(int style) {
    const auto icon = KNWeatherItem::weatherIconImageForWeatherType(weatherItem()->weatherType, style);
    weatherTypeImageView()->setImage(icon);
    const gfx::Size size = icon ? icon->size() : gfx::Size();
    Frame::setSize(*weatherTypeImageView(), size);
    return size;
}

// --- The layout family

void KNWaterMarkLayoutAView::layoutSubviews() {
    KNWaterMarkLayoutView::layoutSubviews();
    if (!weatherItem()) {
        return;
    }
    auto& band = *bgImageView();
    const gfx::Size icon = showWeatherIcon(1);
    // The band grows with the icon: one 70 points high gives 85, and the date then ends at 67.
    const double bandHeight = icon.height + 15;
    band.setFrame({0, bounds().height() - bandHeight, bounds().width(), bandHeight});
    weatherTypeImageView()->setFrame({37, 0, icon.width, icon.height});
    const double column = Frame::right(*weatherTypeImageView()) + 17;

    // The date comes first because the rest hangs on it. If it ends at 67 and is 14 high, its top
    // is 53, the line ends at 48 and the temperature at 40; the place starts 10 points after its
    // right edge.
    fitLine(*dateLabel(), 12);
    Frame::setLeft(*dateLabel(), column);
    Frame::setBottom(*dateLabel(), bandHeight - 18);

    fitLine(*locationLabel(), 9);
    Frame::setLeft(*locationLabel(), Frame::right(*dateLabel()) + 10);
    Frame::setBottom(*locationLabel(), bandHeight - 18);

    const auto line = lineMadeOnce(lineImageView_, band, "watermark_layout1_line");
    line->setFrame({column, 0, imageSizeOf(*line).width, imageSizeOf(*line).height});
    Frame::setBottom(*line, Frame::top(*dateLabel()) - 5);

    fitLine(*temperatureLabel(), 24);
    Frame::setLeft(*temperatureLabel(), column);
    Frame::setBottom(*temperatureLabel(), Frame::top(*dateLabel()) - 13);

    fitLine(*weatherTypeLabel(), 24);
    Frame::setLeft(*weatherTypeLabel(), Frame::right(*temperatureLabel()) + 17);
    Frame::setBottom(*weatherTypeLabel(), Frame::bottom(*temperatureLabel()));
}

void KNWaterMarkLayoutBView::layoutSubviews() {
    KNWaterMarkLayoutView::layoutSubviews();
    if (!weatherItem()) {
        return;
    }
    auto& panel = *bgImageView();
    // Any scale left by the previous pass is removed first, since a frame set on a scaled panel
    // would describe its bounding box and give it wrong bounds.
    panel.setTransform(gfx::AffineTransform::identity());
    panel.setFrame({10, 48, imageSizeOf(panel).width, kPanelHeight});
    Frame::setCenterY(panel, bounds().height() / 2);
    // Scaling works around the centre and pulls the left edge inwards: a panel 100 wide at x 10
    // shows from 20 at 0.8. The move below shifts the centre by the difference, here -10, so the
    // edge is back at 10.
    fitBgImageViewScale();
    // Moved by its centre: the frame of a scaled panel is its bounding box.
    panel.setCenter({panel.center().x + 10 - Frame::left(panel), panel.center().y});
    // Taken from the bounds, which the scale does not change, because the children are placed in
    // unscaled coordinates: 50 for a panel 100 wide, even when it shows as 80.
    const double middle = panel.bounds().width() / 2;

    const gfx::Size icon = showWeatherIcon(2);
    weatherTypeImageView()->setFrame({12, 16, icon.width, icon.height});
    Frame::setCenterX(*weatherTypeImageView(), middle);

    // The three texts are written before the loop below, which sizes the labels to them. A missing
    // date is formatted as time 0.
    const base::Date date(weatherItem()->date.value_or(0));
    dateLabel()->setText(date.format("yy/MM/dd"));
    timeLabel()->setText(date.format("HH:mm"));
    weekLabel()->setText(date.format("EEEE"));
    // Each under the one before, centred on the column.
    const std::pair<std::shared_ptr<ui::Label>, std::pair<double, double>> column[] = {
        {temperatureLabel(), {24, 15}}, {weatherTypeLabel(), {15, 5}}, {dateLabel(), {10, 20}},
        {timeLabel(), {18, 10}},        {weekLabel(), {9, 7.5}},       {locationLabel(), {11, 20}}};
    double above = Frame::bottom(*weatherTypeImageView());
    // Each entry holds the font size and the gap above. With the icon ending at 56 the temperature
    // starts at 71; if it is 29 high it ends at 100 and the weather words start at 105. An empty
    // label still adds its gap.
    for (const auto& [label, sizeAndGap] : column) {
        fitLine(*label, sizeAndGap.first);
        Frame::setTop(*label, above + sizeAndGap.second);
        Frame::setCenterX(*label, middle);
        above = Frame::bottom(*label);
    }
}

void KNWaterMarkLayoutCView::layoutSubviews() {
    KNWaterMarkLayoutView::layoutSubviews();
    if (!weatherItem()) {
        return;
    }
    auto& band = *bgImageView();
    band.setFrame({0, bounds().height() - kBandBottomGap - kBandHeight, bounds().width(), kBandHeight});
    const auto line = lineMadeOnce(lineImageView_, band, "watermark_layoutc_line");
    line->setFrame({15, 0, imageSizeOf(*line).width, imageSizeOf(*line).height});

    // Filled only when empty, so words the member typed survive the next layout pass.
    if (editLabel()->text().empty()) {
        editLabel()->setText(defaultEditLabelText().value_or(""));
    }
    editLabel()->setFont(gfx::Font::systemFont(20));
    // Lines may break between any two characters, so long text without spaces still uses the full
    // width. Font and break mode both come before the fit, which depends on them.
    editLabel()->setLineBreakMode(gfx::LineBreakMode::CharWrap);
    fitStringMaxSize(*editLabel(), {205, 50});
    Frame::setOrigin(*editLabel(), {Frame::right(*line) + 10, 0});

    const auto& item = *weatherItem();
    // A caption "Sunny" with temperature "27" reads "Sunny 27℃"; without a temperature four spaces
    // follow the caption instead.
    weatherTypeLabel()->setText(item.temperatureString ? item.caption + " " + *item.temperatureString + "℃"
                                                       : item.caption + "    ");
    fitLine(*weatherTypeLabel(), 12);
    Frame::setBottom(*weatherTypeLabel(), kBandHeight);
    Frame::setLeft(*weatherTypeLabel(), Frame::left(*editLabel()));

    fitLine(*dateLabel(), 12);
    // Follows the right edge of the weather words, so it can be placed only after they have been
    // fitted.
    Frame::setLeft(*dateLabel(), Frame::right(*weatherTypeLabel()) + 14);
    Frame::setBottom(*dateLabel(), kBandHeight);
}

void KNWaterMarkLayoutDView::layoutSubviews() {
    KNWaterMarkLayoutView::layoutSubviews();
    if (!weatherItem()) {
        return;
    }
    auto& panel = *bgImageView();
    panel.setFrame({128, 10, imageSizeOf(panel).width, imageSizeOf(panel).height});
    const double height = panel.bounds().height();
    const auto icon = KNWeatherItem::weatherIconImageForWeatherType(weatherItem()->weatherType, 1);
    // The icon is brought to a fixed 58x46, so the columns do not depend on the picture: the icon
    // ends at x 75 and the weather words start at 94. A missing icon leaves its space empty.
    weatherTypeImageView()->setImage(icon ? UIImageKNAdditions::scaleImage(icon, gfx::Size(58, 46)) : nullptr);
    weatherTypeImageView()->setFrame({17, 9, 58, 46});

    fitLine(*temperatureLabel(), 24);
    Frame::setBottom(*temperatureLabel(), height - 18);
    // Centred under the icon, at 17 + 58 / 2 = 46, whatever the width of the text.
    Frame::setCenterX(*temperatureLabel(), Frame::centerX(*weatherTypeImageView()));

    fitLine(*weatherTypeLabel(), 24);
    Frame::setOrigin(*weatherTypeLabel(), {Frame::right(*weatherTypeImageView()) + 19, 28});

    fitLine(*dateLabel(), 9);
    Frame::setOrigin(*dateLabel(), {Frame::left(*weatherTypeLabel()), Frame::bottom(*weatherTypeLabel()) + 7});

    fitLine(*locationLabel(), 9);
    Frame::setLeft(*locationLabel(), Frame::left(*weatherTypeLabel()));
    // Measured from the panel's bottom edge, not from the date above it: a panel 120 high puts the
    // end at 102.
    Frame::setBottom(*locationLabel(), height - 18);
}

void KNWaterMarkLayoutEView::layoutSubviews() {
    KNWaterMarkLayoutView::layoutSubviews();
    if (!weatherItem()) {
        return;
    }
    auto& panel = *bgImageView();
    panel.setFrame({18, 0, imageSizeOf(panel).width, imageSizeOf(panel).height});
    Frame::setBottom(panel, bounds().height() - 19);
    const double height = panel.bounds().height();
    const gfx::Size icon = showWeatherIcon(2);
    weatherTypeImageView()->setFrame({28, 15, icon.width, icon.height});

    // Without a temperature a hidden stand-in keeps the words where they would stand.
    const bool hasTemperature = weatherItem()->temperatureString.has_value();
    if (!hasTemperature) {
        temperatureLabel()->setText("27℃");
    }
    // Set on every pass, so a label hidden earlier shows again when a temperature arrives.
    temperatureLabel()->setHidden(!hasTemperature);
    fitLine(*temperatureLabel(), 24);
    Frame::setOrigin(*temperatureLabel(), {Frame::right(*weatherTypeImageView()) + 20, 16});

    fitLine(*weatherTypeLabel(), 24);
    // Depends on the temperature's width even while that label is hidden: an icon 40 wide ends at
    // 68, the temperature starts at 88, and if it is 50 wide these words start at 148.
    Frame::setLeft(*weatherTypeLabel(), Frame::right(*temperatureLabel()) + 10);
    Frame::setBottom(*weatherTypeLabel(), Frame::bottom(*temperatureLabel()));

    fitLine(*dateLabel(), 12);
    Frame::setLeft(*dateLabel(), Frame::left(*temperatureLabel()));
    Frame::setBottom(*dateLabel(), height - 20);

    fitLine(*locationLabel(), 12);
    Frame::setLeft(*locationLabel(), Frame::right(*dateLabel()) + 10);
    Frame::setBottom(*locationLabel(), Frame::bottom(*dateLabel()));
}

std::shared_ptr<KNWatermarkLayoutCommercialView> KNWatermarkLayoutCommercialView::create(const gfx::Rect& frame,
                                                                                         gfx::ImagePtr image) {
    auto page = make<KNWatermarkLayoutCommercialView>(frame);
    // Without a picture the page is still made, just empty, so the caller always gets a page.
    if (image) {
        // Advert pictures are drawn at twice the screen density.
        const gfx::Size size = image->size().scaled(0.5);
        page->adWatermarkImageView_ = ui::ImageView::create(std::move(image));
        // Anchored to the bottom left corner: a 640x200 picture becomes 320x100 and sits at y 380
        // in a frame 480 high. The position is worked out once, from the frame given here;
        // layoutSubviews() does not change it.
        page->adWatermarkImageView_->setFrame({0, frame.height() - size.height, size.width, size.height});
        page->addSubview(page->adWatermarkImageView_);
    }
    return page;
}

void KNWatermarkLayoutCommercialView::layoutSubviews() {
    // None of the templates' layouts: the picture alone.
    KNView::layoutSubviews();
    // A picture larger than the page is cut at the page's edges instead of spilling over its
    // neighbours.
    setClipsToBounds(true);
    if (adWatermarkImageView_) {
        addSubview(adWatermarkImageView_);
    }
}
