#include "KNClasses/Home/UserHome/KNBottomPanel.h"

namespace knpanel {

std::shared_ptr<ui::Toolbar> makeToolbar(double panelHeight, ui::BarButtonItem::Action cancel,
                                         ui::BarButtonItem::Action done) {
    auto toolbar = ui::Toolbar::create({0, panelHeight - kWheelHeight - kToolbarHeight, kPanelWidth, kToolbarHeight});
    toolbar->setBackgroundColor(gfx::Color::blackColor());
    toolbar->setBarStyle(ui::BarStyle::BlackTranslucent);
    toolbar->setItems(
        {std::make_shared<ui::BarButtonItem>("取消", ui::BarButtonItem::Style::Bordered, std::move(cancel)),
         ui::Toolbar::flexibleSpaceItem(),
         std::make_shared<ui::BarButtonItem>("完成", ui::BarButtonItem::Style::Bordered, std::move(done))});
    return toolbar;
}

void slideIn(const std::shared_ptr<ui::View>& panel, const ui::ViewPtr& host, double duration) {
    gfx::Rect frame = panel->frame();
    frame.origin = {0, host->bounds().height()};
    panel->setFrame(frame);
    host->addSubview(panel);
    frame.origin.y = 0;
    // Weak: an animation kept by the panel's own layer must not keep the panel.
    const std::weak_ptr<ui::View> weak = panel;
    ui::View::animate(duration, [weak, frame] {
        if (const auto view = weak.lock()) {
            view->setFrame(frame);
        }
    });
}

void slideOut(const std::shared_ptr<ui::View>& panel, double duration, std::function<void()> done) {
    gfx::Rect frame = panel->frame();
    frame.origin.y += frame.height();
    // The host keeps the panel until the slide ends; weak, so that an animation kept by the panel's own layer
    // does not keep the panel.
    const std::weak_ptr<ui::View> weak = panel;
    ui::View::animate(
        duration,
        [weak, frame] {
            if (const auto view = weak.lock()) {
                view->setFrame(frame);
            }
        },
        [weak, done = std::move(done)](bool) {
            if (const auto view = weak.lock()) {
                view->removeFromSuperview();
            }
            if (done) {
                done();
            }
        });
}

} // namespace knpanel
