/*
 * Builds two simple screens on the common base screen and recognises one of them again. Both
 * classes are local here, so callers hold them as plain view controllers and need
 * isEmptyChatList() to tell the chat list apart.
 */
#include "KNClasses/Shell/Main/KNMainScreenKinds.h"

#include "KNClasses/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Shell/Screens/KNOverlayView.h"

#include "core/Skin/KCResManager.h"

namespace {

class BlankScreen : public KNBaseViewController {};
// A chat list with no conversations: the base screen's empty state.
class EmptyChatListScreen : public KNBaseViewController {
public:
    static constexpr std::string_view kEmptyText = "暂无聊天";

    void loadView() override {
        KNBaseViewController::loadView();
        if (const auto page = KCResManager::getInstance()->colorForKey("systemSettingBgColor")) {
            view()->setBackgroundColor(*page);
        }
        overlayView()->setEmptyText(std::string(kEmptyText));
        setOverlayStatus(KNOverlayView::kStatusEmpty);
    }
};

} // namespace

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeBlankScreen() {
    return KNBaseViewController::make<BlankScreen>();
}

std::shared_ptr<ui::ViewController> KNMainScreenKinds::makeEmptyChatList() {
    return KNBaseViewController::make<EmptyChatListScreen>();
}

bool KNMainScreenKinds::isEmptyChatList(const ui::ViewController& screen) {
    // The cast tests the object's real type, so a blank screen, which shares the base class, gives
    // false.
    return dynamic_cast<const EmptyChatListScreen*>(&screen) != nullptr;
}
