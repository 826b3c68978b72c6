/*
 * Draws one menu row with an icon, a title, a check mark and a "new" mark, and for some items a
 * time button with a choice of two feed orders beneath. setObject fills the row and places the
 * order parts, while layoutSubviews places the rest. The chosen order lives in the user defaults,
 * and resetButtonImages makes the buttons show it. A tap on the time button only flips a flag in
 * the item and tells the delegate; the order part appears or goes when setObject runs again with
 * that item.
 */
#include "KNClasses/Floors/Shell/Screens/KNNavigationExtendCell.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/UserDefaults.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

constexpr std::string_view kCellBackground = "navigation_extend_cell_bg";
constexpr std::string_view kBadge = "navigation_extend_badge";
constexpr std::string_view kCheck = "navigation_extend_check";
constexpr std::string_view kIconPlaceholder = "navigation_extend_icon";
constexpr std::string_view kArrowLine = "nav_arrow_line";
constexpr std::string_view kTimeNormal = "nav_time_btn_normal";
constexpr std::string_view kTimeHover = "nav_time_btn_hover";
constexpr std::string_view kRadioNormal = "nav_radiobtn_normal";
constexpr std::string_view kRadioHover = "nav_radiobtn_hover";
constexpr std::string_view kExtendTitleStyle = "29aExternCellLabel";
constexpr std::string_view kBadgeStyle = "29bExternCellNew";
constexpr std::string_view kLineColor = "newsFeedShareLeftLine";
// Shown in the "new" mark; the client's string table has no other text for it.
constexpr std::string_view kNewText = "new";
constexpr double kMaskAlpha = 0.08;

std::shared_ptr<KCResManager> skin() {
    return KCResManager::sharedInstance();
}

// A missing picture counts as zero by zero, so the layout arithmetic still works without one.
gfx::Size imagePointSize(const gfx::ImagePtr& image) {
    return image ? image->size() : gfx::Size{};
}

} // namespace

std::shared_ptr<KNNavigationExtendCell> KNNavigationExtendCell::create(std::string reuseIdentifier) {
    return std::make_shared<KNNavigationExtendCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
}

KNNavigationExtendCell::KNNavigationExtendCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundView(ui::ImageView::create(skin()->imageForKey(kCellBackground)));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::clearColor());

    hightlightedMask_ = ui::View::create();
    hightlightedMask_->setBackgroundColor(gfx::Color::blackColor().withAlpha(kMaskAlpha));
    hightlightedMask_->setHidden(true);
    // Added before the badge, title and icon, so the dark tint lies beneath them.
    addSubview(hightlightedMask_);

    badgeBackground_ = ui::ImageView::create(skin()->imageForKey(kBadge));
    badgeLabel_ = ui::Label::create();
    badgeLabel_->setShadowColor(gfx::Color::blackColor().withAlpha(0.5));
    badgeLabel_->setShadowOffset({0, 1});
    badgeLabel_->setBackgroundColor(gfx::Color::clearColor());
    badgeLabel_->setTextColor(gfx::Color::whiteColor());
    badgeLabel_->setTextAlignment(gfx::TextAlignment::Center);
    badgeLabel_->setFont(gfx::Font::systemFont(10));
    // The label sits inside the badge picture, so hiding the picture hides the text, and the
    // label's frame is measured from the picture's corner.
    badgeBackground_->addSubview(badgeLabel_);
    badgeBackground_->setHidden(true);
    addSubview(badgeBackground_);

    const auto& title = titleLabel();
    // The named font may not be installed; the system font of the same size then takes its place.
    title->setFont(gfx::Font::fontWithName("STHeitiSC-Medium", 17).value_or(gfx::Font::systemFont(17)));
    title->setBackgroundColor(gfx::Color::clearColor());
    title->setTextColor(gfx::Color::rgb255(112, 112, 112));

    iconImageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
}

// Made and added at first use, as are the title and the check mark, so callers never get null.
const std::shared_ptr<ui::ImageView>& KNNavigationExtendCell::iconImageView() {
    if (!iconImageView_) {
        iconImageView_ = ui::ImageView::create();
        addSubview(iconImageView_);
    }
    return iconImageView_;
}

const std::shared_ptr<ui::Label>& KNNavigationExtendCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = ui::Label::create();
        addSubview(titleLabel_);
    }
    return titleLabel_;
}

const std::shared_ptr<ui::ImageView>& KNNavigationExtendCell::checkView() {
    if (!checkView_) {
        checkView_ = ui::ImageView::create(skin()->imageForKey(kCheck));
        addSubview(checkView_);
    }
    return checkView_;
}

// Only stores the number and asks for a layout. layoutSubviews decides whether the mark is shown.
void KNNavigationExtendCell::setBadgeNumber(int32_t number) {
    badgeNumber_ = number;
    setNeedsLayout();
}

// Takes the member itself by reference, so a view made here is kept and used again the next time
// the row is filled.
void KNNavigationExtendCell::placeOrPlain(std::shared_ptr<ui::ImageView>& view, const gfx::Rect& frame) {
    if (!view) {
        view = ui::ImageView::create();
        addSubview(view);
    }
    view->setFrame(frame);
}

void KNNavigationExtendCell::setObject(const KNNavigationExtendItemPtr& item) {
    const auto manager = skin();
    hightlightedMask_->setBackgroundColor(gfx::Color::blackColor().withAlpha(kMaskAlpha));
    item_ = item;
    // A null item is stored, but the row keeps its earlier contents.
    if (!item_) {
        return;
    }
    // Pictures and styles are looked up again at each filling, so a row filled after a skin change
    // takes the current ones.
    badgeBackground_->setImage(manager->imageForKey(kBadge));
    manager->setLabel(badgeLabel_.get(), kBadgeStyle);
    // Follows the style, so that the text ends up centred whatever the style sets.
    badgeLabel_->setTextAlignment(gfx::TextAlignment::Center);
    setBackgroundView(ui::ImageView::create(manager->imageForKey(kCellBackground)));
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::clearColor());

    manager->setLabel(titleLabel().get(), kExtendTitleStyle);
    titleLabel()->setText(item_->title);

    if (!item_->iconURL.empty()) {
        UIImageViewWebCache::setImageWithURL(iconImageView(), item_->iconURL, manager->imageForKey(kIconPlaceholder));
    } else {
        // A reused row may still be loading the picture of its former item, which would replace
        // this one when it arrived.
        UIImageViewWebCache::cancelCurrentImageLoad(*iconImageView());
        iconImageView()->setImage(manager->imageForKey(item_->iconKey));
    }
    setBadgeNumber(item_->badgeNumber);

    // The order parts and the time button are placed from this width and layoutSubviews does not
    // move them, so the row needs its final width before it is filled.
    const double width = bounds().width();
    if (item_->showSelectNewsFeedOrder) {
        const std::optional<gfx::Color> lineColor = manager->colorForKey(kLineColor);
        // The arrow sits in a gap between the two lines. At a width of 320 the first line runs
        // from 5 to 212, the arrow from 212 to 222 and the second line from 222 to 315.
        placeOrPlain(separateLineFirst_, {5, 54, width - 113, 0.5});
        placeOrPlain(separateLineSecond_, {width - 98, 54, 93, 0.5});
        separateLineFirst_->setBackgroundColor(lineColor);
        separateLineSecond_->setBackgroundColor(lineColor);
        placeOrPlain(arrowIcon_, {width - 108, 48, 10, 8});
        arrowIcon_->setImage(manager->imageForKey(kArrowLine));
        addButtons();
    } else {
        // A reused row may hold these parts from another item, so they are shrunk to an empty
        // frame and kept for later. Those never made are null and skipped.
        for (ui::View* view :
             std::initializer_list<ui::View*>{timeOrdertButton_.get(), intelligentOrderButton_.get(),
                                              separateLineFirst_.get(), separateLineSecond_.get(), arrowIcon_.get()}) {
            if (view) {
                view->setFrame({});
            }
        }
    }

    if (item_->showTimeButton) {
        if (!timeButton_) {
            timeButton_ = ui::Button::create();
            timeButton_->setImage(manager->imageForKey(kTimeNormal), ui::ControlStateNormal);
            timeButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { timeButtonAction(); });
            addSubview(timeButton_);
        }
        // At a width of 320 the button spans 207 to 227, so its centre at 217 lies straight above
        // that of the arrow.
        timeButton_->setFrame({width - 113, 17, 20, 20});
        // Runs after addButtons, so order buttons made a moment ago get their radio pictures as
        // well.
        resetButtonImages(base::UserDefaults::standardUserDefaults().boolForKey(kTimeOrderKey));
    } else if (timeButton_) {
        timeButton_->setFrame({});
    }
}

// Builds what both order buttons share and takes the tap's handler as a member pointer. The frame
// is left to addButtons, which sets it at each filling because it depends on the width.
std::shared_ptr<ui::Button> KNNavigationExtendCell::orderButton(std::string_view title,
                                                                void (KNNavigationExtendCell::*action)()) {
    auto button = ui::Button::create();
    button->setTitle(std::string(title), ui::ControlStateNormal);
    button->setTitleColor(gfx::Color::rgb255(113, 113, 113), ui::ControlStateNormal);
    button->titleLabel()->setFont(gfx::Font::systemFont(15));
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    button->setTitleEdgeInsets({0, 10, 0, 0});
    button->addTarget(this, ui::ControlEventTouchUpInside, [this, action](ui::Control&) { (this->*action)(); });
    addSubview(button);
    return button;
}

void KNNavigationExtendCell::addButtons() {
    const double width = bounds().width();
    if (!intelligentOrderButton_) {
        intelligentOrderButton_ =
            orderButton(kIntelligentOrderTitle, &KNNavigationExtendCell::intelligentOrderButtonAction);
    }
    intelligentOrderButton_->setFrame({43, 71, 110, 20});
    if (!timeOrdertButton_) {
        timeOrdertButton_ = orderButton(kTimeOrderTitle, &KNNavigationExtendCell::timeOrderButtonAction);
    }
    timeOrdertButton_->setFrame({width - 132, 71, 110, 20});
}

void KNNavigationExtendCell::timeButtonAction() {
    // The flag is flipped before the delegate is called, so a reload from there already sees the
    // new value.
    if (item_) {
        item_->showSelectNewsFeedOrder = !item_->showSelectNewsFeedOrder;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->timeButtonClicked();
    }
}

void KNNavigationExtendCell::timeOrderButtonAction() {
    // Stored before the pictures change, so the next setObject reads the same order and keeps
    // them.
    base::UserDefaults::standardUserDefaults().setBool(true, kTimeOrderKey);
    resetButtonImages(true);
}

void KNNavigationExtendCell::intelligentOrderButtonAction() {
    base::UserDefaults::standardUserDefaults().setBool(false, kTimeOrderKey);
    resetButtonImages(false);
}

// Each button is made only when an item first needs it, so any of them may be null here. For true,
// the time radio and the time button get the hover picture and the other radio the normal one.
void KNNavigationExtendCell::resetButtonImages(bool timeOrder) {
    const auto manager = skin();
    if (timeOrdertButton_) {
        timeOrdertButton_->setImage(manager->imageForKey(timeOrder ? kRadioHover : kRadioNormal),
                                    ui::ControlStateNormal);
    }
    if (intelligentOrderButton_) {
        intelligentOrderButton_->setImage(manager->imageForKey(timeOrder ? kRadioNormal : kRadioHover),
                                          ui::ControlStateNormal);
    }
    if (timeButton_) {
        timeButton_->setImage(manager->imageForKey(timeOrder ? kTimeHover : kTimeNormal), ui::ControlStateNormal);
    }
}

void KNNavigationExtendCell::setHighlighted(bool highlighted, bool animated) {
    (void)animated;
    // Fitted at each call, because the row's bounds may have changed since the last press.
    hightlightedMask_->setFrame(bounds());
    hightlightedMask_->setHidden(!highlighted);
}

void KNNavigationExtendCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Frames are rounded to whole points, since centring can give halves that would blur text and
    // pictures.
    const auto place = [](ui::View& view, const gfx::Rect& frame) { view.setFrame(frame.integral()); };
    place(*iconImageView(), {20, 14, 25, 25});

    const auto& title = titleLabel();
    const gfx::Size titleSize = gfx::TextMeasure::sizeOfLine(title->text(), title->font());
    const double titleWidth = std::min(titleSize.width, kMaxTitleWidth);
    // Centred on kRowHeight and not on the bounds, so the title stays in the upper part when the
    // row is taller to hold the order choice. Long titles are cut to kMaxTitleWidth.
    place(*title, {59, (kRowHeight - titleSize.height) / 2, titleWidth, titleSize.height});

    const gfx::Size check = imagePointSize(checkView()->image());
    // With a picture 22 points wide in a row of 320, x is 285, which leaves 13 points to the right
    // edge.
    place(*checkView(), {bounds().width() - 13 - check.width, (kRowHeight - check.height) / 2, 22, 22});

    // Everything else is placed by now, so leaving early skips the mark alone. The number is never
    // printed: 1 and 50 both show the same text.
    if (badgeNumber_ < 1) {
        badgeBackground_->setHidden(true);
        return;
    }
    const gfx::Size badge = imagePointSize(badgeBackground_->image());
    // Starts from the title's final frame, so the title has to be placed first. A title ending at
    // 120 puts the mark at 130.
    place(*badgeBackground_, {title->frame().maxX() + 10, (kRowHeight - badge.height) / 2, badge.width, badge.height});
    badgeLabel_->setText(std::string(kNewText));
    const gfx::Size text = gfx::TextMeasure::sizeOfLine(kNewText, badgeLabel_->font());
    place(*badgeLabel_, {(badge.width - text.width) / 2, (badge.height - text.height) / 2, text.width, text.height});
    badgeBackground_->setHidden(false);
}
