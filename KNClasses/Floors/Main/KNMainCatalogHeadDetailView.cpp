/*
 * Builds the user strip once, from the signed-in member's stored data, and lets the menu replace
 * the texts and the badge later. Positions are computed in a chain: the head frame sets the name's
 * height on the strip, the name sets the school line and the badge. Both setters store the text,
 * show it and refit the label.
 */
#include "KNClasses/Floors/Main/KNMainCatalogHeadDetailView.h"

#include "KCCommon/KCMainUser.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

namespace {

gfx::ImagePtr skinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

} // namespace

KNMainCatalogHeadDetailView::KNMainCatalogHeadDetailView(const gfx::Rect& frame) : ui::View(frame) {
    auto background = ui::ImageView::create(skinImage("maincover_name_bg"));
    background->setFrame({0, 0, frame.width(), frame.height()});
    addSubview(background);

    userpicBg_ = ui::ImageView::create(skinImage("cover_head_profile"));
    // The frame is 73 points wide and the head picture 65, so the picture's offset of 4 points on
    // both axes centres it.
    userpicBg_->setFrame({10, 0, 73, 73});
    userpicBg_->setTag(kUserpicBgTag);

    userpic_ = KNUserHead::create({14, 4, 65, 65});
    const gfx::ImagePtr placeholder = skinImage("main_head_profile");
    // The load callback holds the head view weakly, so a load that ends after the view is gone
    // changes nothing.
    const std::weak_ptr<KNUserHead> weakHead = userpic_;
    userpic_->setImageWithResetURL(
        KCMainUser::sharedInstance()->headurl().value_or(""), gfx::Size{0, 0}, placeholder, nullptr,
        base::bindWeak(weakHead, [placeholder](KNUserHead& head, const std::optional<net::Error>&) {
            head.setImage(placeholder);
        }));
    userpic_->setUserInteractionEnabled(true);

    userNameLabel_ = makeLabel({kLabelX, 20, 30, 18.5}, 19);
    gfx::Rect nameFrame = userNameLabel_->frame();
    // The frame's middle is 36.5 and the label is 18.5 high, so the name starts at 27.25. It ends
    // at 45.75, which puts the school line at 52.75.
    nameFrame.origin.y = userpicBg_->frame().midY() - nameFrame.height() / 2;
    userNameLabel_->setFrame(nameFrame);
    userNameLabel_->setText(KCMainUser::sharedInstance()->userName().value_or(""));
    fitWidth(*userNameLabel_);

    schoolNameLabel_ = makeLabel({kLabelX, userNameLabel_->frame().maxY() + 7, 30, 18.5}, 12);
    fitWidth(*schoolNameLabel_);

    const gfx::Rect name = userNameLabel_->frame();
    // This has to come after fitWidth on the name, because the badge starts 6 points past the
    // name's fitted right edge.
    vipImageView_ = ui::ImageView::create(gfx::Rect{name.maxX() + 6, name.midY() - 6, 35, 13});

    // Later subviews lie above earlier ones: the head picture must follow its frame to stay
    // visible over it.
    for (const ui::ViewPtr& subview :
         std::initializer_list<ui::ViewPtr>{userNameLabel_, schoolNameLabel_, userpicBg_, userpic_, vipImageView_}) {
        addSubview(subview);
    }
}

std::shared_ptr<ui::Label> KNMainCatalogHeadDetailView::makeLabel(const gfx::Rect& frame, double fontSize) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::fontWithName(kFontName, fontSize).value_or(gfx::Font::systemFont(fontSize)));
    label->setNumberOfLines(0);
    label->setContentMode(ui::ContentMode::BottomRight);
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextAlignment(gfx::TextAlignment::Left);
    label->setTextColor(gfx::Color::whiteColor());
    return label;
}

void KNMainCatalogHeadDetailView::fitWidth(ui::Label& label) {
    gfx::Rect frame = label.frame();
    // The label's x is taken as a screen position, so the strip has to start at the screen's left
    // edge. On a screen 320 wide with x at 96 the limit is 214: a text of 250 gets 214, a text of
    // 80 keeps 80.
    const double limit = gfx::Screen::size().width - frame.x() - kRightMargin;
    frame.size.width = std::min(gfx::TextMeasure::sizeOfLine(label.text(), label.font()).width, limit);
    label.setFrame(frame);
}

void KNMainCatalogHeadDetailView::setUserName(std::string name) {
    userName_ = std::move(name);
    userNameLabel_->setText(userName_);
    fitWidth(*userNameLabel_);
}

void KNMainCatalogHeadDetailView::setSchoolName(std::string name) {
    schoolName_ = std::move(name);
    schoolNameLabel_->setText(schoolName_);
    fitWidth(*schoolNameLabel_);
}

void KNMainCatalogHeadDetailView::setVipImageUrl(std::string_view url) {
    UIImageViewWebCache::setImageWithURL(vipImageView_, url);
}

void KNMainCatalogHeadDetailView::layoutSubviews() {
    ui::View::layoutSubviews();
    userpicBg_->setImage(skinImage("cover_head_profile"));
}
