/*
 * Draws a row of the place list, either as a place with its icon and name or as a centred message
 * with an optional create icon. The parts are made by their getters on first use, while the layout
 * tests the bare members, so that it places what a row has without making message parts it lacks.
 * Content methods set texts and attach views, and then ask for a layout, which fixes the final
 * positions and the icon's picture. Reuse drops the parts, so that the next row starts without the
 * former one's.
 */
#include "KNClasses/Groups/KNGroupPoiListViewCell.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

constexpr double kPlaceReportTimesHeight = 12;
// Stands in for the content view's height while that is still zero.
constexpr double kPlaceRowHeight = 40;

// A missing picture counts as zero wide and high, so the width sums below still hold.
gfx::Size placeImageSize(const ui::ImageView& view) {
    return view.image() ? view.image()->size() : gfx::Size(0, 0);
}

gfx::Size placeTextSize(const ui::Label& label) {
    // The text is measured inside a box 320 wide and 2000 high, whatever the width of the screen.
    return gfx::TextMeasure::size(label.text(), label.font(), gfx::Size(320, 2000));
}

// Fills the slot only when it is empty, so a part set to null by prepareForReuse is made anew at
// its next use. The result refers to the member itself and changes with it.
template <class View> const std::shared_ptr<View>& placePartOnUse(std::shared_ptr<View>& slot, auto make) {
    if (!slot) {
        slot = make();
    }
    return slot;
}

} // namespace

std::shared_ptr<KNGroupPoiListViewCell> KNGroupPoiListViewCell::create(const std::string& reuseIdentifier) {
    return std::make_shared<KNGroupPoiListViewCell>(reuseIdentifier);
}

KNGroupPoiListViewCell::KNGroupPoiListViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    // The cell shows a press by changing its background key in setHighlighted, not by a selection
    // style.
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundKey("kn_common_cell_bg");
}

void KNGroupPoiListViewCell::setBackgroundKey(std::string key) {
    // Highlighting may ask for the key already shown; returning early avoids making a new image
    // view each time.
    if (key == backgroundKey_) {
        return;
    }
    backgroundKey_ = std::move(key);
    setBackgroundView(ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey(backgroundKey_)));
}

// --- Parts, made on first use

const std::shared_ptr<ui::ImageView>& KNGroupPoiListViewCell::isSelectIconView() {
    return placePartOnUse(isSelectIconView_, [] {
        auto icon = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("quickReport_place"));
        const gfx::Size size = placeImageSize(*icon);
        icon->setFrame({kIconX, 9, size.width, size.height});
        return icon;
    });
}

const std::shared_ptr<ui::ImageView>& KNGroupPoiListViewCell::footIconView() {
    return placePartOnUse(footIconView_, [] {
        auto foot = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("quickReport_place_select"));
        const gfx::Size size = placeImageSize(*foot);
        foot->setFrame({gfx::Screen::size().width - size.width - 5, 12, size.width, size.height});
        return foot;
    });
}

const std::shared_ptr<ui::Label>& KNGroupPoiListViewCell::placeNameLabel() {
    return placePartOnUse(placeNameLabel_, [this] {
        // The foot picture is never shown; its width keeps the row's right end free.
        const double width = gfx::Screen::size().width - placeImageSize(*isSelectIconView()).width -
                             placeImageSize(*footIconView()).width;
        return ui::Label::create(gfx::Rect(kNameX, 10, std::max(0.0, width), kNameHeight));
    });
}

const std::shared_ptr<ui::Label>& KNGroupPoiListViewCell::reportTimesLabel() {
    return placePartOnUse(reportTimesLabel_, [this] {
        // Takes its place from the name label, 10 below it and equally wide, so the name is made
        // first if needed.
        const gfx::Rect name = placeNameLabel()->frame();
        return ui::Label::create(gfx::Rect(kNameX, name.maxY() + 10, name.width(), kPlaceReportTimesHeight));
    });
}

const std::shared_ptr<ui::ImageView>& KNGroupPoiListViewCell::createIconView() {
    return placePartOnUse(createIconView_, [] {
        auto icon = ui::ImageView::create(KCResManager::sharedInstance()->imageForKey("quickReport_create"));
        const gfx::Size size = placeImageSize(*icon);
        icon->setFrame({0, 0, size.width, size.height});
        return icon;
    });
}

// The common look of the message labels, with the system font at the same size where the named one
// is not installed.
std::shared_ptr<ui::Label> KNGroupPoiListViewCell::lineLabel() {
    auto label = ui::Label::create();
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextColor(gfx::Color(22 / 255.0, 95 / 255.0, 157 / 255.0, 1));
    label->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 13).value_or(gfx::Font::systemFont(13)));
    return label;
}

const std::shared_ptr<ui::Label>& KNGroupPoiListViewCell::otherNameLabel() {
    return placePartOnUse(otherNameLabel_, lineLabel);
}
const std::shared_ptr<ui::Label>& KNGroupPoiListViewCell::prefixTextLabel() {
    return placePartOnUse(prefixTextLabel_, lineLabel);
}
const std::shared_ptr<ui::Label>& KNGroupPoiListViewCell::middleTextLabel() {
    return placePartOnUse(middleTextLabel_, lineLabel);
}
const std::shared_ptr<ui::Label>& KNGroupPoiListViewCell::suffixTextLabel() {
    return placePartOnUse(suffixTextLabel_, lineLabel);
}

// --- Content

void KNGroupPoiListViewCell::emptyContent() {
    // A copy is walked because removing a view changes the list of subviews.
    for (const ui::ViewPtr& view : std::vector<ui::ViewPtr>(contentView()->subviews())) {
        view->removeFromSuperview();
    }
}

void KNGroupPoiListViewCell::setWithPoiCellInfoDic(const base::Value& place) {
    // A null place leaves the row as it was.
    if (place.isNull()) {
        return;
    }
    // Without a name in the place the label keeps its text, which is empty if the label has just
    // been made.
    if (place.contains("poi_name")) {
        placeNameLabel()->setText(NSObjectKNAdditions::description(place["poi_name"]));
    }
    // This only detaches the views. The cell's members still hold the icon and the name, so both
    // can be put back at once, and a message left from before is gone.
    emptyContent();
    contentView()->addSubview(isSelectIconView());
    contentView()->addSubview(placeNameLabel());
    KCResManager::sharedInstance()->setLabel(placeNameLabel().get(), "4ListMainLabel");
    setNeedsLayout();
}

void KNGroupPoiListViewCell::addOtherNameLabel(std::string_view text, bool imageFlag) {
    const auto& label = otherNameLabel();
    label->setText(std::string(text));
    const gfx::Size size = placeTextSize(*label);
    // Only the size counts here; layoutSubviews keeps it and centres the label.
    label->setFrame({label->frame().x(), label->frame().y(), size.width, size.height});
    contentView()->addSubview(label);
    if (imageFlag) {
        addIconView();
    }
    setNeedsLayout();
}

void KNGroupPoiListViewCell::addOtherNameLabel(std::string_view prefix, std::string_view middle,
                                               std::string_view suffix, bool imageFlag) {
    // The getters make the labels, which is why the members can be dereferenced directly when
    // measuring.
    prefixTextLabel()->setText(std::string(prefix));
    middleTextLabel()->setText(std::string(middle));
    middleTextLabel()->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    suffixTextLabel()->setText(std::string(suffix));
    const double width = gfx::Screen::size().width;
    const double height = contentView()->bounds().height() > 0 ? contentView()->bounds().height() : kPlaceRowHeight;
    const gfx::Size head = placeTextSize(*prefixTextLabel_);
    gfx::Size body = placeTextSize(*middleTextLabel_);
    const gfx::Size tail = placeTextSize(*suffixTextLabel_);
    // The icon is made only when asked for, because layoutSubviews places a create icon as soon as
    // one exists.
    const double icon = imageFlag ? placeImageSize(*createIconView()).width : 0;
    double x = 0;
    // On a width of 320, parts of 40, 100 and 60 with an icon of 20 take 220, so the line starts
    // at 50 and is centred.
    if (head.width + body.width + tail.width + icon <= width) {
        x = (width - head.width - body.width - tail.width - icon) / 2;
    } else {
        // Only the middle gives way: the rest stays whole.
        body.width = std::max(0.0, width - head.width - tail.width - icon);
    }
    // Each label starts where the one before it ends: at 50, 90 and 190 in the case above, which
    // leaves the icon at 250. If the middle were 300 wide, it would be cut to 200 and the line
    // would start at 0.
    for (const auto& [label, size] :
         {std::pair{prefixTextLabel_, head}, {middleTextLabel_, body}, {suffixTextLabel_, tail}}) {
        label->setFrame({x, (height - size.height) / 2, size.width, size.height});
        contentView()->addSubview(label);
        x += size.width;
    }
    if (imageFlag) {
        addIconView();
    }
    setNeedsLayout();
}

void KNGroupPoiListViewCell::addIconView() {
    contentView()->addSubview(createIconView());
}

void KNGroupPoiListViewCell::setBIsSelected(bool selected) {
    // The picture follows at the next layout, which reads this flag.
    bIsSelected_ = selected;
    setNeedsLayout();
}

// Joins the labels in the order of the subviews and skips empty ones, so "A", "" and "B" give
// "A|B".
std::string KNGroupPoiListViewCell::texts() const {
    std::string all;
    for (const ui::ViewPtr& view : contentView()->subviews()) {
        if (const auto label = std::dynamic_pointer_cast<ui::Label>(view); label && !label->text().empty()) {
            all += (all.empty() ? "" : "|") + label->text();
        }
    }
    return all;
}

// --- Layout and looks

void KNGroupPoiListViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    if (backgroundView()) {
        backgroundView()->setUserInteractionEnabled(true);
    }
    setUserInteractionEnabled(true);
    for (const auto& label : {textLabel(), detailTextLabel()}) {
        if (label) {
            label->setBackgroundColor(gfx::Color::clearColor());
        }
    }
    const double width = gfx::Screen::size().width;
    const double height = contentView()->bounds().height() > 0 ? contentView()->bounds().height() : kPlaceRowHeight;
    if (isSelectIconView_) {
        isSelectIconView_->setImage(
            KCResManager::sharedInstance()->imageForKey(bIsSelected_ ? "quickReport_place_hl" : "quickReport_place"));
    }
    // The name is centred in the row only while there is no report text to share the height with.
    if (placeNameLabel_ && (!reportTimesLabel_ || reportTimesLabel_->text().empty())) {
        // The getter makes the icon if the row has none, so the member can be used without a test
        // three lines on.
        const gfx::Size icon = placeImageSize(*isSelectIconView());
        const double nameWidth = std::max(0.0, width - icon.width - placeImageSize(*footIconView()).width);
        placeNameLabel_->setFrame({kNameX, (height - kNameHeight) / 2, nameWidth, kNameHeight});
        isSelectIconView_->setFrame({kIconX, (height - icon.height) / 2, icon.width, icon.height});
    }
    if (otherNameLabel_) {
        // The size measured in addOtherNameLabel is kept and only the position changes. A create
        // icon then follows directly after the text, as a square of fixed side.
        const gfx::Size size = otherNameLabel_->frame().size;
        otherNameLabel_->setFrame({(width - size.width) / 2, (height - size.height) / 2, size.width, size.height});
        if (createIconView_) {
            createIconView_->setFrame(
                {otherNameLabel_->frame().maxX(), (height - kCreateIconSide) / 2, kCreateIconSide, kCreateIconSide});
        }
    }
    // Comes after the single message, so with both present the icon ends up behind the suffix,
    // here in its picture's own size.
    if (suffixTextLabel_ && createIconView_) {
        const gfx::Size icon = placeImageSize(*createIconView_);
        createIconView_->setFrame(
            {suffixTextLabel_->frame().maxX(), (height - icon.height) / 2, icon.width, icon.height});
    }
}

void KNGroupPoiListViewCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    if (highlighted) {
        setBackgroundKey("kn_common_cell_select_bg");
    } else {
        // A released row returns to the look of its kind, so setCreatePoi has to be right before
        // the highlight ends.
        setBackgroundKey(createPoi_ ? "kn_common_cell_create" : "kn_common_cell_bg");
    }
}

// The table's own selection is neither stored nor passed to the base class; the mark on a row
// comes from setBIsSelected alone.
void KNGroupPoiListViewCell::setSelected(bool, bool) {
    setNeedsLayout();
}

void KNGroupPoiListViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    if (isSelectIconView_) {
        isSelectIconView_->setImage(nullptr);
    }
    for (const auto& label : {textLabel(), detailTextLabel()}) {
        if (label) {
            label->setText("");
        }
    }
    // Cleared so that a reused row does not show the mark of the place it held before.
    bIsSelected_ = false;
    for (const ui::ViewPtr& part :
         std::initializer_list<ui::ViewPtr>{otherNameLabel_, prefixTextLabel_, middleTextLabel_, suffixTextLabel_,
                                            placeNameLabel_, createIconView_, isSelectIconView_}) {
        if (part) {
            part->removeFromSuperview();
        }
    }
    // The members are emptied as well as detached, since layoutSubviews goes by them: a create
    // icon left here would still be placed in a row that has none.
    otherNameLabel_ = prefixTextLabel_ = middleTextLabel_ = suffixTextLabel_ = placeNameLabel_ = nullptr;
    createIconView_ = isSelectIconView_ = nullptr;
}
