/*
 * Creates the parts a watermark template can show, fills the weather ones from a record and sorts
 * taps among the number, the editable labels and the rest of the page. The parts are children of
 * the background view and get no position here; placing them is left to the templates. Editing
 * runs in two steps: a tap remembers the label it hit, and setEditLabelText later writes into that
 * label. The labels are null until buildParts has run, so it must come before any record is set.
 */
#include "KNClasses/Floors/ImageEditing/KNWaterMarkBasePageView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Date.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <cstdio>

std::shared_ptr<KNFlipNumberView> KNFlipNumberView::create(const gfx::Rect& frame) {
    return std::make_shared<KNFlipNumberView>(frame);
}

// Nothing here needs shared_from_this(), so the label can be made in the constructor and there is
// no separate build step.
KNFlipNumberView::KNFlipNumberView(const gfx::Rect& frame) : ui::View(frame) {
    digits_ = ui::Label::create(bounds());
    digits_->setBackgroundColor(gfx::Color::clearColor());
    digits_->setTextColor(gfx::Color::whiteColor());
    digits_->setTextAlignment(gfx::TextAlignment::Center);
    digits_->setText("0");
    addSubview(digits_);
}

void KNFlipNumberView::setValue(uint32_t value) {
    value_ = value;
    // Shown as plain decimal without leading zeros: 7 appears as "7".
    digits_->setText(std::to_string(value));
}

void KNFlipNumberView::layoutSubviews() {
    ui::View::layoutSubviews();
    digits_->setFrame(bounds());
}

// Builds no parts, because a virtual call made from here would not reach a template's overrides;
// make() calls buildParts afterwards.
KNWaterMarkBasePageView::KNWaterMarkBasePageView(const gfx::Rect& frame) : KNView(frame) {}

void KNWaterMarkBasePageView::buildParts() {
    setUserInteractionEnabled(true);
    // Created even when the template names no background picture, since the other parts are added
    // to it.
    bgImageView_ = ui::ImageView::create();
    if (const auto name = bgImageName()) {
        bgImageView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(*name));
    }
    bgImageView_->setUserInteractionEnabled(true);
    addSubview(bgImageView_);

    weatherTypeImageView_ = ui::ImageView::create();
    const gfx::Color color = labelColor();
    weatherTypeLabel_ = labelWithFont(std::nullopt, color);
    temperatureLabel_ = labelWithFont(std::nullopt, color);
    pmValueLabel_ = labelWithFont(std::nullopt, color);
    locationLabel_ = labelWithFont(std::nullopt, color);
    weekLabel_ = labelWithFont(std::nullopt, color);
    dateLabel_ = labelWithFont(std::nullopt, color);
    timeLabel_ = labelWithFont(std::nullopt, color);
    // The label has to be set before it is registered: setLabelEditable ignores null, and
    // editLabel_ is null until this call.
    setEditLabel(labelWithFont(std::nullopt, color));
    setLabelEditable(editLabel_);
    fromLabel_ = labelWithFont(std::nullopt, color);

    locationIconImageView_ = ui::ImageView::create(oneScaleImageForKey(locationIconImageName()));
    literatureImageView_ = ui::ImageView::create();
    needShowLocationInfo_ = false;

    // The number view is not among these; a template that has one supplies it through
    // setNumberView.
    for (const std::shared_ptr<ui::View>& part : std::initializer_list<std::shared_ptr<ui::View>>{
             weatherTypeImageView_, weatherTypeLabel_, temperatureLabel_, pmValueLabel_, locationLabel_, weekLabel_,
             dateLabel_, timeLabel_, editLabel_, fromLabel_, locationIconImageView_, literatureImageView_}) {
        bgImageView_->addSubview(part);
    }
    editLabel_->setUserInteractionEnabled(true);

    // The page owns the recognizer and its handler, so the handler holds the page weakly to avoid
    // a cycle.
    std::weak_ptr<KNWaterMarkBasePageView> weak =
        std::static_pointer_cast<KNWaterMarkBasePageView>(std::static_pointer_cast<KNView>(shared_from_this()));
    addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer& tap) {
        if (const auto page = weak.lock()) {
            page->basePageTap(tap.locationInView(page.get()));
        }
    }));
}

std::shared_ptr<ui::Label> KNWaterMarkBasePageView::labelWithFont(const std::optional<gfx::Font>& font,
                                                                  const gfx::Color& color) const {
    auto label = ui::Label::create();
    // Without a font the label keeps its default one, and a template can set its own later.
    if (font) {
        label->setFont(*font);
    }
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(color);
    const auto& layer = label->layer();
    layer->setShadowOpacity(labelShadowOpacity());
    layer->setShadowRadius(1);
    layer->setShadowColor(labelShadowColor());
    layer->setShadowOffset(labelShadowOffset());
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    return label;
}

void KNWaterMarkBasePageView::setLabelEditable(const std::shared_ptr<ui::Label>& label) {
    // Null and labels already registered are ignored, so a label is tried once per tap.
    // Registration order is also the order in which basePageTap tries them.
    if (!label || std::find(editLabelArray_.begin(), editLabelArray_.end(), label) != editLabelArray_.end()) {
        return;
    }
    editLabelArray_.push_back(label);
    label->setUserInteractionEnabled(true);
}

void KNWaterMarkBasePageView::setEditLabel(std::shared_ptr<ui::Label> label) {
    if (editLabel_) {
        // The old label leaves the list, or it would go on answering taps as editable. Putting the
        // new label into the view is left to the caller.
        std::erase(editLabelArray_, editLabel_);
    }
    editLabel_ = std::move(label);
}

void KNWaterMarkBasePageView::setEditLabelText(const std::string& text) {
    // Until a label has been tapped there is nowhere to put the words, and only the layout is
    // asked for. Empty words with no default clear the label.
    if (activeEditLabel_) {
        activeEditLabel_->setText(text.empty() ? defaultEditLabelText().value_or("") : text);
    }
    setNeedsLayout();
}

void KNWaterMarkBasePageView::setEditNumber(uint32_t number) {
    if (numberView_) {
        numberView_->setValue(number);
    }
}

uint32_t KNWaterMarkBasePageView::editNumber() const {
    // Answers 0 when the template has no number view, which looks the same as a number set to 0.
    return numberView_ ? numberView_->value() : 0;
}

void KNWaterMarkBasePageView::setWeatherItem(std::shared_ptr<KNWeatherItem> item) {
    weatherItem_ = std::move(item);
    // Null drops the record but leaves the texts on the labels as they are.
    if (!weatherItem_) {
        return;
    }
    if (weatherItem_->temperatureString) {
        // A temperature string of "23" shows as "23℃", and a PM value of 80 below as "PM2.5 80".
        temperatureLabel_->setText(*weatherItem_->temperatureString + "℃");
    }
    if (weatherItem_->pmValue) {
        pmValueLabel_->setText("PM2.5 " + std::to_string(*weatherItem_->pmValue));
    }
    // The name of the place is preferred, and the city stands in when it is empty.
    locationLabel_->setText(!weatherItem_->poiName.empty() ? weatherItem_->poiName : weatherItem_->cityName);
    weatherTypeLabel_->setText(weatherItem_->caption);
    const base::Date now = base::Date::now();
    // The record is shared, so its other holders see this stamp too. The date label uses the same
    // moment, so the two agree.
    weatherItem_->date = now.timeIntervalSince1970();
    dateLabel_->setText(now.format("yy/MM/dd HH:mm"));
    setNeedsLayout();
}

void KNWaterMarkBasePageView::layoutSubviews() {
    KNView::layoutSubviews();
    // Parts that reach past the page's edge are cut off there.
    setClipsToBounds(true);
}

void KNWaterMarkBasePageView::fitStringMaxWidth(ui::Label& label) {
    // The height comes from the font alone: 14 points give 15. The width is the text's own up to
    // 85, so 40 stays 40 and 120 becomes 85. Empty text keeps the height with a width of 0, and
    // the origin does not move.
    const double height = label.font().pointSize() + 1;
    if (label.text().empty()) {
        label.setFrame({label.frame().origin, gfx::Size(0, height)});
        return;
    }
    const gfx::Size size =
        gfx::TextMeasure::size(label.text(), label.font(), gfx::Size(kFitMaxWidth, height), label.lineBreakMode(), 1);
    label.setFrame({label.frame().origin, gfx::Size(std::min(size.width, kFitMaxWidth), height)});
}

void KNWaterMarkBasePageView::fitStringMaxSize(ui::Label& label, gfx::Size maxSize) {
    // Empty text shrinks the label to nothing in both directions, unlike fitStringMaxWidth, which
    // keeps the line's height.
    if (label.text().empty()) {
        label.setFrame({label.frame().origin, gfx::Size()});
        return;
    }
    label.setFrame(
        {label.frame().origin, gfx::TextMeasure::size(label.text(), label.font(), maxSize, label.lineBreakMode())});
}

gfx::ImagePtr KNWaterMarkBasePageView::oneScaleImageForKey(std::string_view key) {
    const gfx::ImagePtr image = KCResManager::sharedInstance()->imageForKey(key);
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    // A stored picture of 40 by 30 comes back as 20 by 15. A key the skin does not know gives
    // null, so callers must allow for no picture.
    return UIImageKNAdditions::scaleImage(image, gfx::Size(size.width / 2, size.height / 2));
}

void KNWaterMarkBasePageView::basePageTap(gfx::Point point) {
    // Locked once for the whole tap, so the delegate cannot disappear between the calls below.
    const auto delegate = delegate_.lock();
    if (numberView_) {
        // The tap is in the page's coordinates and is converted into the number view's own before
        // the test. If it misses, or no delegate takes it, the labels are tried next.
        const gfx::Point inside = numberView_->convertPointFrom(point, this);
        if (numberView_->bounds().contains(inside) && delegate &&
            delegate->editNumberViewTap(*this, numberView_->value())) {
            return;
        }
    }
    // Walks a copy, because a delegate may register or replace editable labels during the call,
    // which would invalidate an iteration over the list itself.
    for (const auto& label : std::vector<std::shared_ptr<ui::Label>>(editLabelArray_)) {
        const gfx::Point inside = label->convertPointFrom(point, this);
        if (!label->bounds().contains(inside)) {
            continue;
        }
        // Set before the delegate is asked, so that it can call setEditLabelText at once. It stays
        // set even if the delegate declines, and a later overlapping label then takes its place.
        activeEditLabel_ = label;
        if (delegate && delegate->editLabelTap(*this)) {
            return;
        }
    }
    // Reached when nothing above took the tap, including a hit that the delegate declined. The
    // answer is not used, as nothing is left to try.
    if (delegate) {
        delegate->tapOtherArea(*this);
    }
}
