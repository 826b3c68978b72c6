/*
 * Builds a bar of three picture buttons and holds the page commands that browser screens share.
 * The buttons know nothing of a web view: a tap runs the action given at creation, and the
 * screen's action can then call the static commands with its page. Those commands accept a null
 * page and do nothing, so a tap after the page is gone is harmless. Pictures are set apart from
 * the layout, so they can be loaded again without rebuilding the bar.
 */
#include "KNClasses/Floors/Components/Browser/KNBrowserToolBar.h"

#include "core/Skin/KCResManager.h"

namespace {

struct ButtonLook {
    std::string_view normal;
    std::string_view highlighted;
};
// Back, forward, refresh: kButtonX and the arrays in create and applySkin use the same order, and
// one index links them all.
constexpr ButtonLook kLooks[] = {{"webbrowser_goback", "webbrowser_gobackhl"},
                                 {"webbrowser_next", "webbrowser_nexthl"},
                                 {"common_icon_refresh", "common_icon_refresh_hl"}};
// Fixed positions that do not follow the bar's width: the last button ends at 279 + 35 = 314.
constexpr double kButtonX[] = {5, 142, 279};

} // namespace

KNBrowserToolBar KNBrowserToolBar::create(double y, double width, std::function<void()> goBack,
                                          std::function<void()> goForward, std::function<void()> refresh) {
    KNBrowserToolBar toolBar;
    toolBar.bar = ui::View::create({0, y, width, kHeight});
    toolBar.background = ui::ImageView::create({0, 0, width, kHeight});
    toolBar.background->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    toolBar.background->setTag(kBackgroundTag);
    toolBar.bar->addSubview(toolBar.background);
    std::function<void()> actions[] = {std::move(goBack), std::move(goForward), std::move(refresh)};
    std::shared_ptr<ui::Button>* buttons[] = {&toolBar.gobackButton, &toolBar.nextButton, &toolBar.refreshButton};
    for (size_t i = 0; i < 3; ++i) {
        // The 4.5 centres the button in the bar: (44 - 35) / 2.
        auto button = ui::Button::create({kButtonX[i], 4.5, kButtonSide, kButtonSide});
        // The action is called without a test, and an empty std::function throws when called, so
        // all three must be given.
        button->addTarget(button.get(), ui::ControlEventTouchUpInside,
                          [action = std::move(actions[i])](ui::Control&) { action(); });
        toolBar.bar->addSubview(button);
        *buttons[i] = std::move(button);
    }
    toolBar.applySkin();
    return toolBar;
}

// Needs the views that create makes; a default-constructed bar has null pointers here.
void KNBrowserToolBar::applySkin() const {
    const auto manager = KCResManager::sharedInstance();
    background->setImage(manager->imageForKey("webbrowser_bottom"));
    const std::shared_ptr<ui::Button>* buttons[] = {&gobackButton, &nextButton, &refreshButton};
    for (size_t i = 0; i < 3; ++i) {
        (*buttons[i])->setImage(manager->imageForKey(kLooks[i].normal), ui::ControlStateNormal);
        (*buttons[i])->setImage(manager->imageForKey(kLooks[i].highlighted), ui::ControlStateHighlighted);
    }
}

void KNBrowserToolBar::goBack(web::WebView* page) {
    if (page && page->canGoBack()) {
        page->goBack();
    }
}

void KNBrowserToolBar::goForward(web::WebView* page) {
    if (page && page->canGoForward()) {
        page->goForward();
    }
}

void KNBrowserToolBar::reload(web::WebView* page) {
    if (!page) {
        return;
    }
    if (page->isLoading()) {
        page->stopLoading();
    }
    page->reload();
}

// Nothing here watches the page, so the caller has to repeat this whenever the history may have
// changed. A null button is skipped.
void KNBrowserToolBar::followHistory(ui::Button* back, ui::Button* forward, const web::WebView& page) {
    if (back) {
        back->setEnabled(page.canGoBack());
    }
    if (forward) {
        forward->setEnabled(page.canGoForward());
    }
}
