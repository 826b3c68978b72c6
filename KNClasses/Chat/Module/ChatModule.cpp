#include "KNClasses/Chat/Module/ChatModule.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Chat/Dialogue/KNChatDialogueTailWiring.h"
#include "KNClasses/Chat/Dialogue/KNChatDialogueWiring.h"
#include "KNClasses/Chat/Home/KNChatHomeServices.h"
#include "KNClasses/Chat/Home/KNChatMucNameSettingViewController.h"
#include "KNClasses/Chat/Home/KNChatMucSettingViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Chat/KNChatWiring.h"
#include "KNClasses/Chat/Muc/KNChatRoomsWiring.h"
#include "KNClasses/Chat/Service/ChatMuc/KNChatMucWiring.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"

#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include <memory>

namespace {

// The chat home's answers; everything else goes to the kinds installed before.
class KNChatHomeScreenKinds final : public KNForwardingMainScreenKinds {
public:
    using KNForwardingMainScreenKinds::KNForwardingMainScreenKinds;

    std::shared_ptr<ui::ViewController> makeTalkListRoot() override {
        return KNBaseViewController::make<KNInstantMessageViewController>();
    }
    bool isShowSessionList(ui::ViewController& chatHome) override {
        const auto* home = dynamic_cast<KNInstantMessageViewController*>(&chatHome);
        return home ? home->isShowSessionList() : others().isShowSessionList(chatHome);
    }
    void showSessionList(ui::ViewController& chatHome) override {
        if (auto* home = dynamic_cast<KNInstantMessageViewController*>(&chatHome)) {
            home->showSessionList();
        } else {
            others().showSessionList(chatHome);
        }
    }
    std::string currentChatTargetId() override {
        const auto sessions = KNChatHomeServices::sessions();
        const auto target = sessions ? sessions->currentChatTargetId() : std::nullopt;
        return target ? *target : others().currentChatTargetId();
    }
};

void installChatHome() {
    KNSessionListViewController::registerClass();
    KNInstantMessageViewController::registerClass();
    KNChatMucNameSettingViewController::registerClass();
    KNChatMucSettingViewController::registerClass();
    KNMainScreenKinds::install(std::make_shared<KNChatHomeScreenKinds>(KNMainScreenKinds::current()));
}

} // namespace

void ChatModule::install() {
    KNChatMucWiring::install();
    KNChatWiring::install();
    KNChatDialogueWiring::install();
    KNChatDialogueTailWiring::install();
    installChatHome();
    KNChatRoomsWiring::install();
}

std::vector<KCHookSlotEntry> ChatModule::slots() {
    return {KCHookSlotEntry::of<KSChatEmoticons>("KSChatEmoticons"),
            KCHookSlotEntry::of<KSChatMucRooms>("KSChatMucRooms"), KCHookSlotEntry::of<KSChatNotices>("KSChatNotices"),
            KCHookSlotEntry::of<KSChatSettings>("KSChatSettings"),
            KCHookSlotEntry::of<KNChatFeedShare>("KNChatFeedShare")};
}
