/*
 * Lays out a page with a picture on top, two paragraphs and a bar at the bottom. create()
 * constructs the view and then builds its content; the picture is drawn in drawRect() and is not a
 * subview. The bar can be exchanged later, and every exchange goes through setBottomView().
 */
#include "KNClasses/Floors/FriendsShared/KNMatchDeclareView.h"

#include "KNClasses/Floors/RichText/KNCoreTextView.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/Screen.h"

namespace {

constexpr double kDeclareBarHeight = 69;
constexpr double kDeclareUnregBarHeight = 120;

bool isTallScreen() {
    return gfx::Screen::size().height >= 568;
}

} // namespace

// The constructor alone gives a view without paragraphs, icon or bar, so instances should come
// from here.
std::shared_ptr<KNMatchDeclareView> KNMatchDeclareView::create(const gfx::Rect& frame) {
    auto view = KNView::make<KNMatchDeclareView>(frame);
    view->build();
    return view;
}

KNMatchDeclareView::KNMatchDeclareView(const gfx::Rect& frame) : KNView(frame) {}

void KNMatchDeclareView::build() {
    setBackgroundColor(gfx::Color::rgb255(243, 243, 243));
    const double width = frame().width();
    const double top = isTallScreen() ? 131 : 116;
    // Drawn 10 points taller than the text's place, so that the third line of the face this client draws with
    // is not cut; the box below keeps its place.
    auto first = std::make_shared<KNCoreTextView>(gfx::Rect((width - 280) / 2, top, 280, 80), std::string(kText1),
                                                  std::string(), 15, 4, gfx::Rect(0, 0, 280, 80));
    first->setBackgroundColor(gfx::Color::clearColor());
    addSubview(first);
    // The 70 is the first paragraph's nominal height, not the 80 it is drawn with. On a tall
    // screen the box starts at 131 + 70 + 15 = 216, 5 points below the text view's end at 211.
    auto box = ui::View::create({(width - 270) / 2, top + 70 + 15, 270, 90});
    box->setBackgroundColor(gfx::Color::rgb255(230, 237, 240));
    box->layer()->setCornerRadius(10);
    box->setClipsToBounds(true);
    // The text sits 15 points down and 10 in, in the layout's y-up terms.
    auto second = std::make_shared<KNCoreTextView>(gfx::Rect(0, 0, 270, 90), std::string(kText2), std::string(), 14, 4,
                                                   gfx::Rect(10, -15, 270, 90));
    second->setBackgroundColor(gfx::Color::clearColor());
    box->addSubview(second);
    addSubview(box);
    icon_ = KCResManager::bundleImageNamed(kIcon);
    setBottomView(KNMatchDeclareBottomView::create(
        {0, frame().height() - kDeclareBarHeight, width, kDeclareBarHeight}));
}

// Removes the old bar before adding the new one, so that two never overlap. A null argument leaves
// the view without a bar.
void KNMatchDeclareView::setBottomView(std::shared_ptr<KNMatchDeclareBottomView> bottomView) {
    if (bottomView_) {
        bottomView_->removeFromSuperview();
    }
    bottomView_ = std::move(bottomView);
    if (bottomView_) {
        addSubview(bottomView_);
    }
}

// Makes a new, taller bar, so a caller that kept the old pointer must fetch bottomView() again.
void KNMatchDeclareView::resetBottomViewForUnReg() {
    setBottomView(KNMatchDeclareForUnregBottomView::create(
        {0, frame().height() - kDeclareUnregBarHeight, frame().width(), kDeclareUnregBarHeight}));
}

void KNMatchDeclareView::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    KNView::drawRect(context, rect);
    if (!icon_) {
        return;
    }
    // Centred at the image's own size: in a view 320 wide, an icon 100 wide starts at x = 110.
    const gfx::Size size = icon_->size();
    context.drawImage(*icon_, {(bounds().width() - size.width) / 2, isTallScreen() ? 41.0 : 30.0, size.width,
                               size.height});
}
