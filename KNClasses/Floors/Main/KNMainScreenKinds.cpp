/*
 * Builds the placeholder screens used when no feature supplies a real one. The two kinds with a
 * visible empty page share showEmptyPage and differ in base class and text, while the blank one is
 * the plain base screen. Their classes are private to these functions, so callers receive a
 * general view controller and ask isEmptyChatList to recognise an empty chat list.
 */
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"

#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "core/Skin/KCResManager.h"

namespace {

class BlankScreen : public KNBaseViewController {};

// The base screen's empty state on the page colour.
void showEmptyPage(KNBaseViewController& screen, std::string_view text) {
    // A skin without this colour leaves the view's background as it was.
    if (const auto page = KCResManager::sharedInstance()->colorForKey("systemSettingBgColor")) {
        screen.view()->setBackgroundColor(*page);
    }
    screen.overlayView()->setEmptyText(std::string(text));
    screen.setOverlayStatus(KNOverlayView::kStatusEmpty);
}

// A chat list with no conversations.
class EmptyChatListScreen : public KNBaseViewController {
public:
    void loadView() override {
        // showEmptyPage colours the view and fills the overlay, so the base class loads first.
        KNBaseViewController::loadView();
        showEmptyPage(*this, "暂无聊天");
    }
};

class EmptySectionScreen : public KNNavigationViewController {
public:
    void loadView() override {
        KNNavigationViewController::loadView();
        showEmptyPage(*this, "暂无内容");
    }
};

} // namespace

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeBlankScreen() {
    return KNBaseViewController::make<BlankScreen>();
}

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeEmptySection(std::string title) {
    auto screen = KNBaseViewController::make<EmptySectionScreen>();
    screen->setTitle(std::move(title));
    return screen;
}

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeEmptyChatList() {
    return KNBaseViewController::make<EmptyChatListScreen>();
}

bool KNMainScreenKinds::isEmptyChatList(const ui::ViewController& screen) {
    return dynamic_cast<const EmptyChatListScreen*>(&screen) != nullptr;
}
