/*
 * Builds a foldable header bar from a list of surnames and reports taps to a weakly held delegate.
 * Construction happens once, creating the subviews, then one button per named family, then the
 * grid frames and content size. The open flag lives on the arrow button: taps change it and
 * request a layout, and layoutSubviews turns it, with the row count, into the bar's height and
 * scrolling. The owner supplies the letter and friend count separately through setExpButtonTitle.
 */
#include "KNClasses/Floors/FriendsShared/KNFriendsSectionView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>
#include <numbers>

// Building is a second step after make_shared because build() calls shared_from_this(), which
// needs an owning shared_ptr and would throw inside the constructor.
std::shared_ptr<KNFriendsSectionView>
KNFriendsSectionView::initWithTitleArray(const std::vector<KSFamilyNameInfo>& families, double width) {
    auto view = std::make_shared<KNFriendsSectionView>(gfx::Rect(0, 0, width, 0), families);
    view->build();
    return view;
}

// The height starts at 0 and is set from the background image in layoutTitleButtons; contentWidth_
// keeps the requested width for that step.
KNFriendsSectionView::KNFriendsSectionView(const gfx::Rect& frame, std::vector<KSFamilyNameInfo> families)
    : ui::View(frame), families_(std::move(families)), contentWidth_(frame.width()) {}

double KNFriendsSectionView::backgroundImageHeight() const {
    return background_->image() ? background_->image()->size().height : 0;
}

void KNFriendsSectionView::build() {
    auto skin = KCResManager::sharedInstance();
    setBackgroundColor(gfx::Color::clearColor());
    const auto ground = skin->imageForKey("kn_light_contact_cell_section");
    background_ = ui::ImageView::create(ground ? ground->stretchable(20, 16) : nullptr);
    background_->setContentMode(ui::ContentMode::ScaleToFill);
    background_->setClipsToBounds(true);
    scrollView_ = ui::ScrollView::create();
    scrollView_->setBackgroundColor(gfx::Color::clearColor());
    scrollView_->setCanCancelContentTouches(false);
    scrollView_->setClipsToBounds(true);
    // Scrolling starts off; layoutSubviews enables it only while a bar of five or more rows is
    // open.
    scrollView_->setScrollEnabled(false);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    scrollView_->setAlwaysBounceVertical(true);
    scrollView_->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
    buildLeftTitleView();
    buildArrow();
    for (const std::shared_ptr<ui::View>& part : std::initializer_list<std::shared_ptr<ui::View>>{
             background_, scrollView_, leftTitleView_, expBackground_, expButton_}) {
        addSubview(part);
    }

    // The buttons belong to this view and hold their handlers, so a strong capture would form a
    // cycle that keeps the view alive.
    std::weak_ptr<KNFriendsSectionView> weak = std::static_pointer_cast<KNFriendsSectionView>(shared_from_this());
    const auto tapped = [weak](ui::Control& control) {
        if (const auto view = weak.lock()) {
            view->tapTitle(static_cast<KNFriendsSectionButton&>(control));
        }
    };
    for (size_t i = 0; i < families_.size(); ++i) {
        const KSFamilyNameInfo& family = families_[i];
        const auto path = ui::IndexPath::forRow(family.row, family.section);
        // The arrow takes the first family's path even when that family has an empty name and gets
        // no button of its own.
        if (i == 0) {
            expButton_->indexPath = path;
        }
        if (family.name.empty()) {
            continue;
        }
        auto button = KNFriendsSectionButton::create({});
        button->indexPath = path;
        skin->setButton(button.get(), "38FriendListSectionZhIndex", false);
        button->setTitle(family.name);
        button->setBackgroundImage(skin->imageForKey("kn_light_contact_index_down"), ui::ControlStateHighlighted);
        button->addTarget(this, ui::ControlEventTouchUpInside, tapped);
        surnameButtons_.push_back(button);
        scrollView_->addSubview(button);
    }
    // The placeholder gets no tap handler and no index path, but it is still placed as the first
    // title, so the content size is computed as usual.
    if (families_.empty()) {
        auto button = KNFriendsSectionButton::create({});
        button->titleLabel()->setFont(gfx::Font::systemFont(16));
        button->setTitleColor(gfx::Color::rgb255(110, 110, 110), ui::ControlStateNormal);
        button->setTitleShadowColor(gfx::Color::rgb255(53, 75, 84), ui::ControlStateNormal);
        button->titleLabel()->setShadowOffset({1, 0});
        surnameButtons_.push_back(button);
        scrollView_->addSubview(button);
    }
    // Comes last because it reads the arrow, the background image and the finished button list.
    layoutTitleButtons();
}

void KNFriendsSectionView::buildLeftTitleView() {
    auto skin = KCResManager::sharedInstance();
    leftTitleView_ = ui::View::create({5, 5, 70, 22});
    leftTitleView_->setUserInteractionEnabled(false);
    leftTitleView_->setBackgroundColor(gfx::Color::clearColor());
    // This frame and the badge's are only starting values; setExpButtonTitle resizes both to their
    // text.
    titleLabel_ = ui::Label::create({7, 0, 20, 22});
    titleLabel_->setTag(1);
    titleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    skin->setLabel(titleLabel_.get(), "36FriendListSectionEnIndex");
    leftTitleView_->addSubview(titleLabel_);
    countBadge_ = ui::Button::create({27, 4, 17, kBadgeHeight});
    countBadge_->setTag(2);
    countBadge_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_titlecount"), ui::ControlStateNormal);
    skin->setButton(countBadge_.get(), "37FriendListSectionCount", false);
    countBadge_->setTitle("");
    countBadge_->setFrame({27, 4, kBadgeMinWidth, kBadgeHeight});
    leftTitleView_->addSubview(countBadge_);
}

// Creates the arrow and the picture behind it at the same frame, both hidden until
// layoutTitleButtons finds more than three families. Only the arrow accepts touches.
void KNFriendsSectionView::buildArrow() {
    auto skin = KCResManager::sharedInstance();
    expButton_ = KNFriendsSectionButton::create(kArrowFrame);
    expButton_->setHidden(true);
    expButton_->setBackgroundColor(gfx::Color::clearColor());
    expButton_->setImage(skin->imageForKey("kn_light_contact_exp_arrow"));
    std::weak_ptr<KNFriendsSectionView> weak = std::static_pointer_cast<KNFriendsSectionView>(shared_from_this());
    expButton_->addTarget(this, ui::ControlEventTouchUpInside, [weak](ui::Control&) {
        if (const auto view = weak.lock()) {
            view->tapArrow();
        }
    });
    expBackground_ = ui::Button::create(kArrowFrame);
    expBackground_->setHidden(true);
    expBackground_->setUserInteractionEnabled(false);
    expBackground_->setBackgroundColor(gfx::Color::clearColor());
    expBackground_->setImage(skin->imageForKey("kn_light_contact_exp_bottom"));
}

void KNFriendsSectionView::setExpButtonTitle(const std::string& title, int personCount) {
    titleLabel_->setText(title);
    const gfx::Font bold = gfx::Font::boldSystemFont(16);
    const double textWidth = gfx::TextMeasure::width(title, bold);
    const double textHeight = bold.lineHeight();
    const gfx::Rect label = titleLabel_->frame();
    titleLabel_->setFrame({label.x(), (label.height() - textHeight) / 2, textWidth, textHeight});

    const std::string count = std::to_string(personCount);
    countBadge_->setTitle(count);
    const double countWidth = gfx::TextMeasure::width(count, gfx::Font::systemFont(10));
    // The badge follows the measured letter with a gap of 7. With the label at x 7 and a letter 11
    // wide it starts at 25, and it is never narrower than 20, so short counts keep the same shape.
    countBadge_->setFrame({titleLabel_->frame().x() + textWidth + 7, countBadge_->frame().y(),
                           std::max(countWidth, kBadgeMinWidth), kBadgeHeight});
    setNeedsLayout();
}

void KNFriendsSectionView::layoutTitleButtons() {
    titles_ = families_.size();
    rows_ = 1;
    const bool foldable = titles_ > size_t(kTitlesPerRow);
    expButton_->setHidden(!foldable);
    expBackground_->setHidden(!foldable);
    if (foldable) {
        // Rounds up to whole rows: 7 families give (7 + 2) / 3 = 3.
        rows_ = int((titles_ + kTitlesPerRow - 1) / kTitlesPerRow);
    }
    for (size_t i = 0; i < surnameButtons_.size(); ++i) {
        // Fills row by row. Index 4 lands in row 1, column 1, at x 72 + 45 = 117 and y 1.5 + 33 =
        // 34.5.
        const int row = int(i) / kTitlesPerRow;
        const int column = int(i) % kTitlesPerRow;
        surnameButtons_[i]->setFrame({{kFirstTitleX + kTitleStep * column, kFirstRowY + kRowStep * row}, kTitleSize});
        surnameButtons_[i]->setBackgroundColor(gfx::Color::clearColor());
    }
    const gfx::Size image = background_->image() ? background_->image()->size() : gfx::Size();
    const double width = std::max(contentWidth_, image.width);
    // The list can be empty when every family name was empty, so back() is guarded. With 7 buttons
    // the last one ends at 67.5 + 25 = 92.5, giving a content height of 96.5 unless the image is
    // taller.
    const double lastBottom = surnameButtons_.empty() ? 0 : surnameButtons_.back()->frame().maxY();
    contentSize_ = {width, std::max(lastBottom + 4, image.height)};
    backgroundFrame_ = {0, 0, contentSize_.width, contentSize_.height};
    // The bar starts folded, one background image high; contentSize_ keeps the full height for
    // unfolding.
    setFrame({frame().origin, gfx::Size(contentWidth_, image.height)});
    setNeedsLayout();
}

// Picks the height from the open flag and row count, then fits the frame, background and scroll
// view to it. It depends on the sizes stored by layoutTitleButtons.
void KNFriendsSectionView::layoutSubviews() {
    ui::View::layoutSubviews();
    const bool open = expButton_->open;
    const gfx::Size image = background_->image() ? background_->image()->size() : gfx::Size();
    double height = 0;
    double width = backgroundFrame_.width();
    if (rows_ >= kScrollingRows && open) {
        // 129.5 is exactly what four rows need (100.5 + 25 + 4), so a fifth row and beyond are
        // reached by scrolling.
        height = kScrollingOpenHeight;
        scrollView_->setScrollEnabled(true);
    } else if (rows_ < 2 || !open) {
        scrollView_->setScrollEnabled(false);
        height = image.height;
        width = std::max(width, image.width);
    } else {
        // Open with two to four rows: the bar grows to its whole content, so scrolling is not
        // needed.
        height = contentSize_.height;
    }
    // Writes the frame only on a real change, so a layout pass that finds the right height does
    // not resize the view again.
    if (frame().height() != height) {
        setFrame({frame().origin, gfx::Size(frame().width(), height)});
    }
    scrollView_->setContentSize(contentSize_);
    background_->setFrame({backgroundFrame_.x(), backgroundFrame_.y(), width, height});
    // Inset by 2 at top and bottom, which keeps the buttons inside the background's edges.
    scrollView_->setFrame({backgroundFrame_.x(), backgroundFrame_.y() + 2, width, height - 4});
}

void KNFriendsSectionView::extendByBtnIsOpenOrNot(bool open) {
    expButton_->open = open;
    if (titles_ >= 4) {
        // The animation block holds its own reference to the arrow rather than to the view.
        const auto arrow = expButton_;
        ui::View::animate(kArrowDuration, [arrow, open] {
            arrow->layer()->setTransform(open ? gfx::AffineTransform::makeRotation(std::numbers::pi)
                                              : gfx::AffineTransform::identity());
        });
    }
    // Without this, a bar folded after scrolling would show a later row, and scrolling is off
    // while it is folded.
    scrollView_->setContentOffset({0, 0}, true);
    setNeedsLayout();
}

void KNFriendsSectionView::tapTitle(KNFriendsSectionButton& button) {
    // Folds first, so the delegate is called with the open flag already false; the button passed
    // on carries the path of the surname's first friend.
    extendByBtnIsOpenOrNot(false);
    if (const auto delegate = delegate_.lock()) {
        delegate->sectionHeaderViewWithActionByTitleButton(*this, button);
    }
}

void KNFriendsSectionView::tapArrow() {
    // The flag is flipped before the delegate hears of it, so button.open tells it the new state.
    // The height itself follows in layoutSubviews.
    extendByBtnIsOpenOrNot(!expButton_->open);
    if (const auto delegate = delegate_.lock()) {
        delegate->sectionHeaderViewWithActionByExtendButton(*this, *expButton_);
    }
}
