/*
 * Builds and lays out one table row in one of three forms: a place, a single centred text, or a
 * text in three parts. Each filling method first empties the content view, then creates the views
 * it needs and asks for layout; frames are set only later, in layoutSubviews. That method finds
 * the current form by checking which label is still attached to a parent, since the member
 * pointers outlive their removal from the view. prepareForReuse clears both the views and the
 * pointers, so a recycled row starts with no form.
 */
#include "KNClasses/Places/KNPoiListCell.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/NumberCast.h"
#include "platform/base/Text.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

constexpr double kRowHeight = 60;
constexpr double kNameHeight = 17;
constexpr double kVisitsHeight = 12;

// Falls back to the system font of the same size when the named font cannot be had.
gfx::Font linkFont(double size) {
    return gfx::Font::fontWithName("STHeitiSC-Medium", size).value_or(gfx::Font::systemFont(size));
}

// Accepts a flag sent as text, boolean or number: "1", true and 1 are all true, while "0" and a
// value of no usable type are false.
bool truth(const base::Value& value) {
    if (const auto text = value.asString()) {
        return base::text::longLongValue(*text) != 0;
    }
    if (const auto flag = value.asBool()) {
        return *flag;
    }
    return value.asInt64().value_or(0) != 0;
}

// Reads counts sent as text or as a number; anything that cannot be read as an integer becomes 0.
int64_t integer(const base::Value& value) {
    if (const auto text = value.asString()) {
        return base::text::longLongValue(*text);
    }
    return base::integerOf(value).value_or(0);
}

gfx::Size fitted(const ui::Label& label) {
    return gfx::TextMeasure::size(label.text(), label.font(), gfx::Size(320, 2000));
}

} // namespace

std::shared_ptr<KNPoiListCell> KNPoiListCell::create(const std::string& reuseIdentifier) {
    return std::make_shared<KNPoiListCell>(reuseIdentifier);
}

KNPoiListCell::KNPoiListCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setBackgroundView(ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg")));
    setSelectedBackgroundView(
        ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_select_bg")));
}

void KNPoiListCell::clearContent() {
    // Walks a copy of the subview list, because each removal changes the original while the loop
    // runs.
    for (const ui::ViewPtr& part : std::vector<ui::ViewPtr>(contentView()->subviews())) {
        part->removeFromSuperview();
    }
}

void KNPoiListCell::setWithPoiCellInfoDic(const base::Value& place) {
    // A null place leaves the earlier content standing, as the return comes before clearContent.
    if (place.isNull()) {
        return;
    }
    clearContent();
    const auto skin = KCResManager::sharedInstance();
    // The icon, name label and visits label are always made together, which lets layoutPlace use
    // all three after testing just the name label. The icon gets its image there, once the
    // selected state is known.
    isSelectIconView_ = ui::ImageView::create();
    placeNameLabel_ = ui::Label::create();
    skin->setLabel(placeNameLabel_.get(), "4ListMainLabel");
    if (place.contains("poi_name")) {
        placeNameLabel_->setText(NSObjectKNAdditions::description(place["poi_name"]));
    }
    reportTimesLabel_ = ui::Label::create();
    skin->setLabel(reportTimesLabel_.get(), "5ListViceLabel");
    // Without the key the label stays empty and layoutPlace centres the name alone. A count of 0
    // is still text, so it keeps the two-line layout.
    if (place.contains("total_vistited")) {
        reportTimesLabel_->setText(std::to_string(static_cast<int32_t>(integer(place["total_vistited"]))) +
                                   std::string(kVisitsFormat));
    }
    bSelfCheckin_ = place.contains("self_checkin") && truth(place["self_checkin"]);
    contentView()->addSubview(isSelectIconView_);
    contentView()->addSubview(placeNameLabel_);
    contentView()->addSubview(reportTimesLabel_);
    if (bSelfCheckin_) {
        footIconView_ = ui::ImageView::create(skin->imageForKey("quickReport_place_select"));
        contentView()->addSubview(footIconView_);
    }
    setNeedsLayout();
}

// Gives the one-label and three-part rows the same look. The text is copied into a string here, so
// callers may pass a view of a temporary, as the picker does with its joined create text.
std::shared_ptr<ui::Label> KNPoiListCell::linkLabel(std::string_view text) {
    auto label = ui::Label::create();
    label->setFont(linkFont(13));
    label->setTextColor(gfx::Color(22 / 255.0, 95 / 255.0, 157 / 255.0, 1));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setText(std::string(text));
    return label;
}

void KNPoiListCell::addOtherNameLabel(std::string_view text, bool imageFlag) {
    clearContent();
    otherNameLabel_ = linkLabel(text);
    contentView()->addSubview(otherNameLabel_);
    if (imageFlag) {
        addIconView();
    }
    setNeedsLayout();
}

void KNPoiListCell::addOtherNameLabel(std::string_view prefix, std::string_view middle, std::string_view suffix,
                                      bool imageFlag) {
    clearContent();
    prefixTextLabel_ = linkLabel(prefix);
    middleTextLabel_ = linkLabel(middle);
    // Only the middle part may lose its tail: layoutThreeParts narrows it when the row overflows,
    // while prefix and suffix keep their full width.
    middleTextLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    suffixTextLabel_ = linkLabel(suffix);
    contentView()->addSubview(prefixTextLabel_);
    contentView()->addSubview(middleTextLabel_);
    contentView()->addSubview(suffixTextLabel_);
    if (imageFlag) {
        addIconView();
    }
    setNeedsLayout();
}

// The frame comes later from the layout methods, which reserve the icon's width whenever
// createIconView_ is set.
void KNPoiListCell::addIconView() {
    createIconView_ = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("quickReport_create"));
    contentView()->addSubview(createIconView_);
}

// Only stores the state; layoutPlace picks the matching image, so this may be called before or
// after the place is set.
void KNPoiListCell::setBIsSelected(bool selected) {
    bIsSelected_ = selected;
    setNeedsLayout();
}

std::string KNPoiListCell::texts() const {
    std::string all;
    for (const auto& label :
         {placeNameLabel_, reportTimesLabel_, otherNameLabel_, prefixTextLabel_, middleTextLabel_, suffixTextLabel_}) {
        // The parent check leaves out labels that clearContent detached but whose pointers remain.
        // The texts are joined with a bar, so a place "Cafe" with 12 visits gives "Cafe|12次到访".
        if (label && label->superview() && !label->text().empty()) {
            all += (all.empty() ? "" : "|") + label->text();
        }
    }
    return all;
}

void KNPoiListCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    clearContent();
    bIsSelected_ = false;
    bSelfCheckin_ = false;
    // The pointers must go too: layoutPlace reserves width for any footIconView_ and the text
    // layouts for any createIconView_, even one that is no longer attached.
    isSelectIconView_ = nullptr;
    placeNameLabel_ = nullptr;
    reportTimesLabel_ = nullptr;
    otherNameLabel_ = nullptr;
    footIconView_ = nullptr;
    createIconView_ = nullptr;
    prefixTextLabel_ = nullptr;
    middleTextLabel_ = nullptr;
    suffixTextLabel_ = nullptr;
}

// Ignores the table's selection state; the icon depends on setBIsSelected alone.
void KNPoiListCell::setSelected(bool, bool) {
    setNeedsLayout();
}

void KNPoiListCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (placeNameLabel_ && placeNameLabel_->superview()) {
        layoutPlace();
    } else if (prefixTextLabel_ && prefixTextLabel_->superview()) {
        layoutThreeParts();
    } else if (otherNameLabel_ && otherNameLabel_->superview()) {
        layoutOneLabel();
    }
}

void KNPoiListCell::layoutPlace() {
    const auto skin = KCResManager::sharedInstance();
    const double width = gfx::Screen::size().width;
    // Before the table has sized the cell the content height is 0, so the standard row height
    // stands in. The width is taken from the screen, which assumes a row spans all of it.
    const double height = contentView()->bounds().height() > 0 ? contentView()->bounds().height() : kRowHeight;
    isSelectIconView_->setImage(skin->imageForKey(bIsSelected_ ? "quickReport_place_hl" : "quickReport_place"));
    const gfx::Size icon = isSelectIconView_->image() ? isSelectIconView_->image()->size() : gfx::Size(20, 20);
    double markWidth = 0;
    if (footIconView_) {
        const gfx::Size mark = footIconView_->image() ? footIconView_->image()->size() : gfx::Size(20, 20);
        markWidth = mark.width;
        footIconView_->setFrame({width - mark.width - 10, (height - mark.height) / 2, mark.width, mark.height});
    }
    // On a 320-point screen with a 20-point icon and a 20-point mark the labels get 320 - 20 - 20
    // - 38 = 242 points. They end at 280, and the mark starts at 290.
    const double labelWidth = std::max(0.0, width - icon.width - markWidth - kNameLeft);
    if (reportTimesLabel_->text().empty()) {
        // In a 60-point row a lone name starts at 21.5. With a visits line the name takes 10 to 27
        // and the visits 37 to 49.
        placeNameLabel_->setFrame({kNameLeft, (height - kNameHeight) / 2, labelWidth, kNameHeight});
        isSelectIconView_->setFrame({kIconLeft, (height - icon.height) / 2, icon.width, icon.height});
    } else {
        placeNameLabel_->setFrame({kNameLeft, 10, labelWidth, kNameHeight});
        reportTimesLabel_->setFrame({kNameLeft, 10 + kNameHeight + 10, labelWidth, kVisitsHeight});
        isSelectIconView_->setFrame({kIconLeft, (height - icon.height) / 2, icon.width, icon.height});
    }
}

void KNPoiListCell::layoutOneLabel() {
    const double width = gfx::Screen::size().width;
    const double height = contentView()->bounds().height() > 0 ? contentView()->bounds().height() : kRowHeight;
    const gfx::Size size = fitted(*otherNameLabel_);
    const double iconWidth = createIconView_ ? kCreateIconSize.width : 0;
    // Text and icon are centred as one block: at width 320, a 200-point text with the 20-point
    // icon starts at 50, and the icon follows at 250.
    const double left = (width - size.width - iconWidth) / 2;
    otherNameLabel_->setFrame({left, (height - size.height) / 2, size.width, size.height});
    if (createIconView_) {
        createIconView_->setFrame(
            {left + size.width, (height - kCreateIconSize.height) / 2, kCreateIconSize.width, kCreateIconSize.height});
    }
}

void KNPoiListCell::layoutThreeParts() {
    const double width = gfx::Screen::size().width;
    const double height = contentView()->bounds().height() > 0 ? contentView()->bounds().height() : kRowHeight;
    const gfx::Size prefix = fitted(*prefixTextLabel_);
    gfx::Size middle = fitted(*middleTextLabel_);
    const gfx::Size suffix = fitted(*suffixTextLabel_);
    const double iconWidth = createIconView_ ? kCreateIconSize.width : 0;
    const double total = prefix.width + middle.width + suffix.width + iconWidth;
    double x = 0;
    if (total <= width) {
        x = (width - total) / 2;
    } else {
        // The typed name gives up the excess and x stays 0. At width 320 with parts of 70, 300 and
        // 60 and the 20-point icon, the middle shrinks to 170 and the icon ends exactly at 320.
        // The max keeps the width from going negative when the fixed parts alone are too wide.
        middle.width = std::max(0.0, width - prefix.width - suffix.width - iconWidth);
    }
    // Returns the right edge of the part it placed, which is the left edge of the next one.
    const auto place = [height](ui::View& part, double left, gfx::Size size) {
        part.setFrame({left, (height - size.height) / 2, size.width, size.height});
        return left + size.width;
    };
    x = place(*prefixTextLabel_, x, prefix);
    x = place(*middleTextLabel_, x, middle);
    x = place(*suffixTextLabel_, x, suffix);
    if (createIconView_) {
        place(*createIconView_, x, kCreateIconSize);
    }
}
