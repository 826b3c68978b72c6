/*
 * Shows one application per page at a fixed size, with its subviews made once and refilled
 * whenever the page gets another record. A new page goes through create, build and fill;
 * showRecord reuses the subviews and only runs fill again. fill puts in the texts first and then
 * calls applySkin, which measures those texts to size the labels and stack them. Taps leave
 * through report, which needs both the delegate and the card item to be still alive, as the page
 * holds them weakly.
 */
#include "KNClasses/NewsFeedCells/Kinds/KNNAppsRecommendView.h"

#include "KNClasses/NewsFeedCells/Kinds/KNNCommendFriendView.h"

#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/TextMeasure.h"

namespace {

constexpr std::string_view KNNAppsRecommendViewPageColourKey = "_hotRecNewsFeedBackground";
constexpr gfx::Size KNNAppsRecommendViewLabelBox{90, 15};

// Sets no frame and no font: applySkin gives the frame later, and the font comes from build for
// the name and from the skin for the other two.
ui::LabelPtr KNNAppsRecommendViewLabel(std::string text) {
    auto label = ui::Label::create();
    label->setText(std::move(text));
    label->setTextAlignment(gfx::TextAlignment::Left);
    // One line within the small box: a long text keeps both its ends.
    label->setLineBreakMode(gfx::LineBreakMode::TruncateMiddle);
    return label;
}

// The label takes its colour on the page's colour and is sized to its text in the font it is drawn in.
void KNNAppsRecommendViewPlace(ui::Label& label, std::string_view colourKey, gfx::Point origin) {
    auto manager = KCResManager::sharedInstance();
    // A colour the skin lacks leaves the label with the one it already has.
    if (const auto colour = manager->colorForKey(colourKey)) {
        label.setTextColor(*colour);
    }
    if (const auto colour = manager->colorForKey(KNNAppsRecommendViewPageColourKey)) {
        label.setBackgroundColor(*colour);
    }
    // The text and the font must both be on the label by now, since the frame is cut to this
    // measurement and isn't corrected afterwards.
    const gfx::Size size = gfx::TextMeasure::size(label.text(), label.font(), KNNAppsRecommendViewLabelBox,
                                                  gfx::LineBreakMode::TruncateMiddle);
    label.setFrame({origin.x, origin.y, size.width, size.height});
}

} // namespace

std::shared_ptr<KNNAppsRecommendView>
KNNAppsRecommendView::create(std::shared_ptr<KNNAppsRecomendItem> app, size_t index, bool isEnd,
                             const std::shared_ptr<KNNSocialGraphicFeedItem>& item) {
    // build runs only once the page is owned by a shared_ptr, because it binds a weak callback to
    // the page.
    auto page = std::make_shared<KNNAppsRecommendView>(std::move(app), index, item);
    page->build();
    page->fill(isEnd);
    return page;
}

void KNNAppsRecommendView::showRecord(std::shared_ptr<KNNAppsRecomendItem> app, size_t index, bool isEnd,
                                      const std::shared_ptr<KNNSocialGraphicFeedItem>& item) {
    // A null application becomes an empty record, so fill can read app_ without a check. The
    // constructor does the same.
    app_ = app ? std::move(app) : std::make_shared<KNNAppsRecomendItem>();
    item_ = item;
    // Pages stand side by side by index: index 2 starts at x = 2 * 284 = 568.
    setFrame({static_cast<double>(index) * kPageWidth, 0, kPageWidth, kPageHeight});
    fill(isEnd);
}

KNNAppsRecommendView::KNNAppsRecommendView(std::shared_ptr<KNNAppsRecomendItem> app, size_t index,
                                           const std::shared_ptr<KNNSocialGraphicFeedItem>& item)
    : ui::View({static_cast<double>(index) * kPageWidth, 0, kPageWidth, kPageHeight}),
      app_(app ? std::move(app) : std::make_shared<KNNAppsRecomendItem>()), item_(item) {}

// Runs once per page. The frames here are fixed, while the three labels get theirs in applySkin.
void KNNAppsRecommendView::build() {
    backgroundImage_ = ui::ImageView::create(gfx::Rect{0, 0, 274, kPageHeight});
    addSubview(backgroundImage_);
    photoLayerImage_ = ui::ImageView::create(gfx::Rect{11, 16.5, 51, 51});
    addSubview(photoLayerImage_);
    // The icon is a child of the photo layer, so its origin is relative to that layer and it
    // covers all 51 by 51 points of it.
    appIconView_ = ui::ImageView::create(gfx::Rect{0, 0, 51, 51});
    photoLayerImage_->addSubview(appIconView_);

    nameLabel_ = KNNAppsRecommendViewLabel({});
    nameLabel_->setFont(gfx::Font::boldSystemFont(15));
    reasonLabel_ = KNNAppsRecommendViewLabel({});
    downloadCountLabel_ = KNNAppsRecommendViewLabel({});
    addSubview(nameLabel_);
    addSubview(reasonLabel_);
    addSubview(downloadCountLabel_);

    downloadButton_ = ui::Button::create(gfx::Rect{189, 32, 65, 28});
    downloadButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNAppsRecommendView& self, ui::Control&) { self.downloadButtonClick(); }));
    addSubview(downloadButton_);
}

// The order matters: the texts go in before applySkin measures them, and the last page's change
// comes after it.
void KNNAppsRecommendView::fill(bool isEnd) {
    UIImageViewWebCache::setImageWithURL(appIconView_, app_->imageUrl());
    nameLabel_->setText(app_->appName());
    reasonLabel_->setText(app_->recommendMsg());
    downloadCountLabel_->setText(std::to_string(app_->downloadCount()) + "人已经下载");
    downloadButton_->setTitle(app_->buttonMsg().empty() ? std::string(kDefaultButtonTitle) : app_->buttonMsg(),
                              ui::ControlStateNormal);
    applySkin("_hotRecNewsFeedExplain");
    // applySkin has just set the photo layer's image, so it can only be cleared after that call. A
    // page reused for a record that isn't the last gets the image back the same way.
    if (isEnd) {
        photoLayerImage_->setImage(nullptr);
    }
}

void KNNAppsRecommendView::changeSkinAction() {
    applySkin("_hotRecNewsFeedUserName");
}

// Restyles and lays out in one pass, since a new font changes the label sizes. With the photo
// layer at {11, 16.5, 51, 51} the name starts at x = 62 + 10 = 72, y = 16.5. If it measures 15
// high, the reason starts at 16.5 + 15 + 4.5 = 36, and if that is 12 high, the count starts at 36
// + 12 + 3 = 51.
void KNNAppsRecommendView::applySkin(std::string_view reasonColourKey) {
    auto manager = KCResManager::sharedInstance();
    if (const auto colour = manager->colorForKey(KNNAppsRecommendViewPageColourKey)) {
        setBackgroundColor(*colour);
    }
    backgroundImage_->setImage(KNNCommendFriendView::pageBackground());
    photoLayerImage_->setImage(manager->imageForKey("friend-profile_bg"));
    const gfx::Rect layer = photoLayerImage_->frame();
    KNNAppsRecommendViewPlace(*nameLabel_, "_hotAppRecomendName", {layer.maxX() + 10, layer.y()});
    // The fonts go on before the two labels are placed, as placing measures in the label's current
    // font.
    if (const auto font = manager->fontForKey("_hotRecNewsFeedUserName")) {
        reasonLabel_->setFont(*font);
        downloadCountLabel_->setFont(*font);
    }
    // Each label hangs from the one above it, so they must be placed in the order name, reason,
    // count.
    KNNAppsRecommendViewPlace(*reasonLabel_, reasonColourKey,
                              {nameLabel_->frame().x(), nameLabel_->frame().maxY() + 4.5});
    KNNAppsRecommendViewPlace(*downloadCountLabel_, "_hotRecNewsFeedExplain",
                              {nameLabel_->frame().x(), reasonLabel_->frame().maxY() + 3});
    AddFriendButton::styleBlueButton(*downloadButton_);
}

void KNNAppsRecommendView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    report(KNNFeedActionCode::RecommendedApp);
}

// The card item is sent, not app_. If the card item or the delegate is gone, the tap is dropped
// silently.
void KNNAppsRecommendView::report(KNNFeedActionCode code) {
    const auto delegate = delegate_.lock();
    const auto item = item_.lock();
    if (delegate && item) {
        delegate->newsFeedTableCellAction(static_cast<int32_t>(code), item);
    }
}
