#pragma once
// The touch catcher laid over a page while its comment bar is open: a tap closes the bar, a pan scrolls the
// page between the commented item's edges. It draws nothing.

#include "platform/base/WeakCallback.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

class KNTesPublisherTransparentView : public ui::View {
public:
    using ui::View::View;

    // The screen-sized cover with its one-finger tap and pan, both asking the delegate which touches they take.
    struct Made {
        std::shared_ptr<KNTesPublisherTransparentView> view;
        std::shared_ptr<ui::TapGestureRecognizer> tap;
        std::shared_ptr<ui::PanGestureRecognizer> pan;
    };
    static Made create(std::weak_ptr<ui::GestureRecognizerDelegate> delegate, std::function<void()> onTap,
                       std::function<void(ui::PanGestureRecognizer&)> onPan);
    // The same for an owner with onSingleTap() and onPanGesture(pan), held weakly.
    template <class Owner> static Made createFor(const std::shared_ptr<Owner>& owner) {
        const std::weak_ptr<Owner> weak = owner;
        return create(weak, base::bindWeak(weak, [](Owner& self) { self.onSingleTap(); }),
                      base::bindWeak(weak, [](Owner& self, ui::PanGestureRecognizer& pan) { self.onPanGesture(pan); }));
    }
    // Whether the touch, in the host's view, lies above a shown bar's top edge.
    static bool touchIsAboveBar(const ui::Touch& touch, const ui::View* host, const ui::View* bar);

    // The commented item's top and bottom edges in the page's content.
    double newsFeedTop() const { return newsFeedTop_; }
    void setNewsFeedTop(double top) { newsFeedTop_ = top; }
    double newsFeedBottom() const { return newsFeedBottom_; }
    void setNewsFeedBottom(double bottom) { newsFeedBottom_ = bottom; }

    // Scrolls the page with a pan on the cover: from where the pan began, never above the item's top nor past the
    // point where its bottom meets the visible height (nor past the content's height).
    void scrollWithPan(ui::PanGestureRecognizer& pan, ui::ScrollView& scroll, double visibleHeight);

private:
    double panGestureOffsetY_ = 0;
    double newsFeedTop_ = 0;
    double newsFeedBottom_ = 0;
};
