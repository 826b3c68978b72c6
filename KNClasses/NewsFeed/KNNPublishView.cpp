/*
 * Builds a row of four equal buttons from one table and forwards their taps. The constructor makes
 * the buttons, create() then connects them, and layoutSubviews puts them side by side. A tap goes
 * through publishButtonAction to the weakly held delegate. On a skin change the same table
 * supplies the image keys again, so its order and the order of buttons_ have to agree.
 */
#include "KNClasses/NewsFeed/KNNPublishView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <string>

namespace {

struct KNNPublishViewButtonSpec {
    int tag;
    const char* title;
    const char* icon;
    const char* background;
};

// Listed from left to right: entry i describes buttons_[i] in the constructor and in
// changeSkinAction. The outer entries use the left and right backgrounds, so reordering the rows
// means swapping those keys too. Each background key also needs a partner ending in "_hl" for the
// pressed state.
constexpr std::array<KNNPublishViewButtonSpec, 4> kPublishViewButtons = {{
    {KNNPublishView::kSpeakTag, "录语音", "publisher_view_speak", "publisher_view_btn_bg_left"},
    {KNNPublishView::kStatusTag, "发状态", "publisher_view_status", "publisher_view_btn_bg_center"},
    {KNNPublishView::kPhotoTag, "传照片", "publisher_view_photo", "publisher_view_btn_bg_center"},
    {KNNPublishView::kCheckInTag, "报到", "publisher_view_checkin", "publisher_view_btn_bg_right"},
}};

// Returns null for a tag outside the table, so callers have to check before reading the entry.
const KNNPublishViewButtonSpec* publishViewSpecForTag(int tag) {
    for (const auto& spec : kPublishViewButtons) {
        if (spec.tag == tag) {
            return &spec;
        }
    }
    return nullptr;
}

// A quarter of the screen's width, not of the bar's: on a 320-point screen each button is 80 wide,
// whatever frame the bar was given.
double publishViewQuarter() {
    return gfx::Screen::size().width / 4;
}

void publishViewTitleColours(ui::Button& button, KCResManager& manager) {
    button.setTitleColor(manager.colorForKey("publishViewButtonTitileColor"), ui::ControlStateNormal);
    button.setTitleShadowColor(manager.colorForKey("publishViewButtonTitileShadowColor"), ui::ControlStateNormal);
}

} // namespace

// The taps are connected here and not in the constructor because the weak binding needs a
// shared_ptr that already owns the bar. A bar made with the constructor alone draws its buttons
// but reports no taps.
std::shared_ptr<KNNPublishView> KNNPublishView::create(const gfx::Rect& frame) {
    auto bar = KNView::make<KNNPublishView>(frame);
    for (const auto& button : bar->buttons_) {
        button->addTarget(bar.get(), ui::ControlEventTouchUpInside,
                          base::bindWeak(std::weak_ptr<KNNPublishView>(bar), [](KNNPublishView& self, ui::Control& c) {
                              self.publishButtonAction(static_cast<ui::Button&>(c));
                          }));
    }
    return bar;
}

KNNPublishView::KNNPublishView(const gfx::Rect& frame) : KNView(frame) {
    setBackgroundColor(gfx::Color::clearColor());
    bgView_ = std::make_shared<ui::ImageView>(bounds());
    bgView_->setImage(KCResManager::sharedInstance()->imageForKey("publisher_view_bg"));
    addSubview(bgView_);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const auto& spec = kPublishViewButtons[i];
        buttons_[i] = buttonWithType(spec.tag, spec.icon, spec.icon);
        addSubview(buttons_[i]);
    }
}

ui::ButtonPtr KNNPublishView::buttonWithType(int tag, std::string_view normalIcon, std::string_view highlightedIcon) {
    auto manager = KCResManager::sharedInstance();
    auto button = ui::Button::create();
    // Only the size matters here; layoutSubviews later gives the button its place in the row.
    button->setFrame({0, 0, publishViewQuarter(), kButtonHeight});
    button->setTag(tag);
    // An unknown tag still yields a button with its icons, but without title or background.
    const auto* spec = publishViewSpecForTag(tag);
    if (spec) {
        button->setTitle(spec->title, ui::ControlStateNormal);
    }
    button->titleLabel()->setFont(gfx::Font::boldSystemFont(14));
    publishViewTitleColours(*button, *manager);
    button->titleLabel()->setShadowOffset({0, 1});
    if (spec) {
        const std::string background = spec->background;
        // Each image is checked before it is stretched, so a key the skin lacks leaves that state
        // without a background instead of dereferencing null.
        if (auto image = manager->imageForKey(background)) {
            button->setBackgroundImage(image->stretchable(9, 0), ui::ControlStateNormal);
        }
        if (auto image = manager->imageForKey(background + "_hl")) {
            button->setBackgroundImage(image->stretchable(9, 0), ui::ControlStateHighlighted);
        }
    }
    button->setImage(manager->imageForKey(normalIcon), ui::ControlStateNormal);
    button->setImage(manager->imageForKey(highlightedIcon), ui::ControlStateHighlighted);
    // The negative insets push the icon left and the title right, which widens the gap between
    // them.
    button->setImageEdgeInsets({0, -4, 0, 0});
    button->setTitleEdgeInsets({0, 0, 0, -4});
    button->setBackgroundColor(gfx::Color::clearColor());
    return button;
}

void KNNPublishView::setButton(ui::Button& button, std::string_view icon, std::string_view backgroundKey) {
    auto manager = KCResManager::sharedInstance();
    button.setImage(manager->imageForKey(icon), ui::ControlStateNormal);
    button.setImage(manager->imageForKey(icon), ui::ControlStateHighlighted);
    const std::string background(backgroundKey);
    button.setBackgroundImage(manager->imageForKey(background), ui::ControlStateNormal);
    button.setBackgroundImage(manager->imageForKey(background + "_hl"), ui::ControlStateHighlighted);
    publishViewTitleColours(button, *manager);
}

void KNNPublishView::publishButtonAction(ui::Button& button) {
    // Locking keeps the delegate alive for the length of the call; a tap with no delegate left is
    // dropped.
    if (auto delegate = delegate_.lock()) {
        delegate->publishViewButtonAction(button);
    }
}

void KNNPublishView::layoutSubviews() {
    KNView::layoutSubviews();
    const double quarter = publishViewQuarter();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // On a 320-point screen the buttons start at x 0, 80, 160 and 240.
        buttons_[i]->setFrame({quarter * static_cast<double>(i), 0, quarter, kButtonHeight});
    }
}

void KNNPublishView::changeSkinAction(KCResManager& manager) {
    (void)manager;
    bgView_->setImage(UIImageKNAdditions::middleStretchableImageWithKey("publisher_view_bg"));
    // Images and colours already set do not follow the skin by themselves, so they are fetched
    // again. Titles, tags and tap targets stay as they were, since setButton leaves them alone.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        setButton(*buttons_[i], kPublishViewButtons[i].icon, kPublishViewButtons[i].background);
    }
}
