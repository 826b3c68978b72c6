#pragma once
// The bottom tool bar of the in-app browsers: a skinned background across the width and three 35 x 35 buttons
// at y 4.5 (back at x 5, forward at x 142, refresh at x 279), each with its normal and highlighted skin image.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/web/WebView.h"

#include <functional>
#include <memory>

struct KNBrowserToolBar {
    static constexpr double kHeight = 44;
    static constexpr double kButtonSide = 35;
    static constexpr int kBackgroundTag = 100038;

    std::shared_ptr<ui::View> bar;
    std::shared_ptr<ui::ImageView> background;
    std::shared_ptr<ui::Button> gobackButton;
    std::shared_ptr<ui::Button> nextButton;
    std::shared_ptr<ui::Button> refreshButton;

    // The bar at (0, y, width, 44); each button runs its action on touch-up-inside.
    static KNBrowserToolBar create(double y, double width, std::function<void()> goBack,
                                   std::function<void()> goForward, std::function<void()> refresh);
    // The bar of a page whose goBack, goForward and refreshWeb the buttons call (the page held weakly).
    template <class Page> static KNBrowserToolBar createFor(const std::shared_ptr<Page>& page, double y, double width) {
        const std::weak_ptr<Page> weak = page;
        const auto call = [weak](void (Page::*action)()) {
            return [weak, action] {
                if (const auto target = weak.lock()) {
                    ((*target).*action)();
                }
            };
        };
        return create(y, width, call(&Page::goBack), call(&Page::goForward), call(&Page::refreshWeb));
    }

    // The background and button pictures from the current skin.
    void applySkin() const;

    // What the buttons do to a page: back or forward only where the history allows it; a reload stops a
    // load in progress first.
    static void goBack(web::WebView* page);
    static void goForward(web::WebView* page);
    static void reload(web::WebView* page);
    // The history buttons enabled as the page can go back and forward.
    static void followHistory(ui::Button* back, ui::Button* forward, const web::WebView& page);
};
