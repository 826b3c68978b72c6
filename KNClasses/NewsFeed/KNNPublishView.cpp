#include "KNClasses/NewsFeed/KNNPublishView.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

namespace {

constexpr std::array<const char*, 4> kImages = {"publisher_view_speak", "publisher_view_status", "publisher_view_photo",
                                                "publisher_view_checkin"};

} // namespace

std::shared_ptr<KNNPublishView> KNNPublishView::create(const gfx::Rect& frame) {
    auto bar = KNView::make<KNNPublishView>(frame);
    for (const auto& button : bar->buttons_) {
        button->addTarget(bar.get(), ui::ControlEventTouchUpInside,
                          base::bindWeak(std::weak_ptr<KNNPublishView>(bar), [](KNNPublishView& self, ui::Control& c) {
                              if (auto delegate = self.delegate_.lock()) {
                                  delegate->publishViewButtonAction(static_cast<ui::Button&>(c));
                              }
                          }));
    }
    return bar;
}

KNNPublishView::KNNPublishView(const gfx::Rect& frame) : KNView(frame) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = ui::Button::create();
        buttons_[i]->setTag(kSpeakTag + static_cast<int>(i));
        addSubview(buttons_[i]);
    }
    changeSkinAction(*KCResManager::getInstance());
}

void KNNPublishView::layoutSubviews() {
    KNView::layoutSubviews();
    const double width = bounds().width() / static_cast<double>(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setFrame({width * static_cast<double>(i), 0, width, bounds().height()});
    }
}

void KNNPublishView::changeSkinAction(KCResManager& manager) {
    if (const auto colour = manager.colorForKey("38aFriendListBackgroundColor")) {
        setBackgroundColor(*colour);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setImage(manager.imageForKey(kImages[i]), ui::ControlStateNormal);
    }
}
