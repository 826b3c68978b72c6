/*
 * Turns a page's dictionary into a place item and shows such items on a panel whose parts are
 * placed by fractions of its own frame. initWithType picks the panel's height from the kind of
 * place and then runs build, which creates the labels and pictures once. Each refreshWithItem
 * after that changes only the contents, the badges and the width of the name. It uses the views
 * without testing them, so build has to come first. The item stored by the last refresh is what a
 * tap hands to the delegate.
 */
#include "KNClasses/Places/KNNNearByMapLayerView.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace {

// Fractions of the panel's width, not points: on a panel 320 wide a badge is 20 across and the gap
// 7.488, so each badge takes 27.488.
constexpr double kBadgeSide = 0.0625;
constexpr double kBadgeGap = 0.0234;

struct Badge {
    int32_t bit;
    const char* image;
};
// Bit 1 is the "real" badge in the corner; the others line up from the right edge.
constexpr Badge kBadges[] = {{2, "lbs_book"}, {4, "lbs_promotion"}, {8, "lbs_group"}, {16, "lbs_coupon"}};

} // namespace

KNNNearByMapItem KNNNearByMapItem::initWithDic(const base::Value& place) {
    using D = NSDictionaryKNAdditions;
    KNNNearByMapItem item;
    // An entry that is null gives an empty text here and never reaches the conversion.
    const auto text = [&](std::string_view key) {
        return place.find(key).isNull() ? std::string() : D::stringForKey(place, key, "");
    };
    item.latitude = static_cast<double>(D::floatForKey(place, "latitude", 0));
    item.longitude = static_cast<double>(D::floatForKey(place, "longitude", 0));
    item.name = text("name");
    item.icon = text("icon");
    item.bigIconUrl = text("bigIconUrl");
    item.detail1 = text("detail1");
    item.detail2 = text("detail2");
    item.clickUrl = text("clickUrl");
    item.locationType = D::intForKey(place, "locationType", 0);
    item.identityType = D::intForKey(place, "identityType", 0);
    return item;
}

std::shared_ptr<KNNNearByMapLayerView> KNNNearByMapLayerView::initWithType(int32_t locationType,
                                                                           const gfx::Rect& superViewFrame) {
    // Any kind other than 1, 2 and 3 keeps this default frame; build still creates all the views
    // for it, so later refreshes need no special case.
    gfx::Rect frame;
    if (locationType == 1 || locationType == 2) {
        frame = gfx::Rect(0, 0, superViewFrame.width(), kWideHeight);
    } else if (locationType == 3) {
        frame = gfx::Rect(0, 0, superViewFrame.width(), kSquareHeight);
    }
    auto layer = std::make_shared<KNNNearByMapLayerView>(locationType, frame);
    // Cannot move into the constructor: build calls shared_from_this(), which works only once a
    // shared pointer owns the panel.
    layer->build();
    return layer;
}

KNNNearByMapLayerView::KNNNearByMapLayerView(int32_t locationType, const gfx::Rect& frame)
    : ui::View(frame), locationType_(locationType) {}

gfx::Rect KNNNearByMapLayerView::scaled(double x, double y, double width, double height) const {
    if (!isWide() && !isSquare()) {
        return {};
    }
    const double w = frame().width();
    const double h = frame().height();
    return gfx::Rect(x * w, y * h, width * w, height * h);
}

void KNNNearByMapLayerView::build() {
    setBackgroundColor(gfx::Color::clearColor());
    setAlpha(0.92);
    layer()->setShadowOffset(gfx::Size(0, 1));
    layer()->setShadowColor(gfx::Color::white(0.5));
    layer()->setShadowOpacity(0.85);
    const bool any = isWide() || isSquare();
    const double w = frame().width();
    const double h = frame().height();

    background_ = ui::View::create(gfx::Rect(0, 0, w, h));
    background_->setBackgroundColor(gfx::Color::whiteColor());
    background_->setAlpha(0.92);
    addSubview(background_);

    // On a wide panel of 320 by 86.764 the picture lands at (7.36, 10.5) and measures 97.6 by
    // 65.8; on a square one of 320 by 81.968 it measures 52.5 by 55.5.
    const gfx::Rect picture = isWide() ? scaled(0.023, 0.121, 0.305, 0.758) : scaled(0.023, 0.129, 0.164, 0.677);
    const double border = isWide() ? 3 : 4;
    const double radius = isWide() ? 0 : 7;
    const gfx::Color grey = gfx::Color::white(160.0 / 255);
    // One point larger than the picture on each side and added before it, so that only a thin grey
    // outline shows around the white border.
    auto frameView = ui::View::create(any ? gfx::Rect(picture.x() - 1, picture.y() - 1, picture.width() + 2,
                                                      picture.height() + 2)
                                          : gfx::Rect());
    frameView->setBackgroundColor(grey);
    frameView->setClipsToBounds(true);
    frameView->layer()->setBorderWidth(border);
    frameView->layer()->setCornerRadius(radius);
    frameView->layer()->setBorderColor(grey);
    addSubview(frameView);

    image_ = ui::ImageView::create(picture);
    image_->layer()->setBorderColor(gfx::Color::whiteColor());
    image_->layer()->setBorderWidth(border);
    image_->layer()->setCornerRadius(radius);
    image_->setClipsToBounds(true);
    image_->setAlpha(1);
    addSubview(image_);

    const double nameHeight = any ? (isWide() ? 0.212 : 0.226) * h : 0;
    // The picture's left margin is repeated between picture and text: 2 * 7.36 + 97.6 puts the
    // name at x = 112.32 on a wide panel of 320. The width stays 0 until refreshWithItem knows how
    // many badges take room from it.
    name_ = ui::Label::create(any ? gfx::Rect(2 * picture.x() + picture.width(), picture.y(), 0, nameHeight)
                                  : gfx::Rect());
    name_->setTextColor(gfx::Color::white(0.2));
    name_->setFont(gfx::Font::systemFont(18));
    name_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(name_);

    const double detailWidth = any ? (isWide() ? 0.594 : 0.734) * w : 0;
    const double detailHeight = any ? (isWide() ? 0.194 : 0.206) * h : 0;
    const double gap = any ? 0.063 * h : 0;
    // Each detail line hangs from the bottom of the label above it, so the three labels must be
    // created in this order.
    detail1_ = ui::Label::create(any ? gfx::Rect(name_->frame().x(), name_->frame().maxY() + gap, detailWidth,
                                                 detailHeight)
                                     : gfx::Rect());
    detail1_->setTextColor(gfx::Color::white(128.0 / 255));
    detail1_->setFont(gfx::Font::systemFont(15));
    detail1_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(detail1_);
    detail2_ = ui::Label::create(any ? gfx::Rect(name_->frame().x(), detail1_->frame().maxY() + gap, detailWidth,
                                                 detailHeight)
                                     : gfx::Rect());
    detail2_->setTextColor(isWide() ? gfx::Color::redColor() : gfx::Color::white(128.0 / 255));
    detail2_->setFont(gfx::Font::systemFont(15));
    detail2_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(detail2_);

    const gfx::ImagePtr more = KCResManager::sharedInstance()->imageForKey("lbs_more");
    const gfx::Size arrow = more ? more->size() : gfx::Size();
    // The arrow ends 5 points from the right edge, centred vertically and rounded to whole points.
    // Without the image its size is zero and nothing shows.
    auto arrowView = ui::ImageView::create(gfx::Rect(std::round(w - arrow.width - 5), std::round((h - arrow.height) / 2),
                                                     std::round(arrow.width), std::round(arrow.height)));
    arrowView->setImage(more);
    addSubview(arrowView);

    // Created here but not added to the panel: refreshIdentifyIcons puts it in and takes it out as
    // bit 1 changes. Both sides follow the width, which keeps it square.
    realIcon_ = ui::ImageView::create(gfx::Rect(0, 0, 0.109 * w, 0.109 * w));
    realIcon_->setBackgroundColor(gfx::Color::clearColor());
    realIcon_->setImage(KCResManager::sharedInstance()->imageForKey("lbs_real"));

    setUserInteractionEnabled(true);
    // A shared pointer captured by the callback would keep the panel alive through its own
    // recogniser; the weak one lets it go.
    const std::weak_ptr<KNNNearByMapLayerView> weak = std::static_pointer_cast<KNNNearByMapLayerView>(shared_from_this());
    addGestureRecognizer(ui::TapGestureRecognizer::create([weak](ui::TapGestureRecognizer&) {
        if (const auto layer = weak.lock()) {
            layer->mapLayerClicked();
        }
    }));
}

bool KNNNearByMapLayerView::refreshWithItem(const KNNNearByMapItem& item) {
    item_ = item;
    // Must run before the width of the name is worked out, which depends on how many badges
    // identityIcons_ holds afterwards.
    refreshIdentifyIcons(item.identityType);
    const double w = frame().width();
    double nameWidth = 0;
    if (isWide() || isSquare()) {
        // With bits 2 and 4 set on a wide panel of 320 the name gets 200 - 2 * 27.488 = 145.024.
        // Even all four badges leave a wide panel 0.281 of its width, so the result stays
        // positive. The "real" badge is not in identityIcons_ and takes nothing off.
        nameWidth = (isWide() ? 0.625 : 0.7656) * w -
                    static_cast<double>(identityIcons_.size()) * (kBadgeSide * w + kBadgeGap * w);
    }
    gfx::Rect nameFrame = name_->frame();
    nameFrame.size.width = nameWidth;
    name_->setFrame(nameFrame);
    UIImageViewWebCache::setImageWithURL(
        image_, item.bigIconUrl,
        KCResManager::sharedInstance()->imageForKey(isSquare() ? "lbs_default_icon_1" : "lbs_default_icon_2"));
    name_->setText(item.name);
    detail1_->setText(item.detail1);
    detail2_->setText(item.detail2);
    return true;
}

// Takes every old badge off the panel before building new ones, so it can be called again with any
// bits; bits without a badge are ignored.
void KNNNearByMapLayerView::refreshIdentifyIcons(int32_t bits) {
    for (const auto& icon : identityIcons_) {
        icon->removeFromSuperview();
    }
    realIcon_->removeFromSuperview();
    identityIcons_.clear();
    const double w = frame().width();
    const double side = kBadgeSide * w;
    const double step = kBadgeSide * w + kBadgeGap * w;
    const double top = image_->frame().y();
    if (bits & 1) {
        addSubview(realIcon_);
    }
    for (const Badge& badge : kBadges) {
        if (!(bits & badge.bit)) {
            continue;
        }
        // Counts the badges placed so far, not the position in kBadges, so a missing bit leaves no
        // hole. With bits 2 and 8 on a width of 320, lbs_book sits at x = 292.512 and lbs_group at
        // 265.024.
        const double n = static_cast<double>(identityIcons_.size());
        auto icon = ui::ImageView::create(gfx::Rect(w - step * (n + 1), top, side, side));
        icon->setAlpha(1);
        icon->setBackgroundColor(gfx::Color::clearColor());
        icon->setImage(KCResManager::sharedInstance()->imageForKey(badge.image));
        addSubview(icon);
        identityIcons_.push_back(std::move(icon));
    }
}

void KNNNearByMapLayerView::mapLayerClicked() {
    // The delegate is held weakly, so a tap after it has gone does nothing. Before the first
    // refresh it would receive a default item with an empty clickUrl.
    if (const auto delegate = delegate_.lock()) {
        delegate->mapLayerClicked(item_);
    }
}
