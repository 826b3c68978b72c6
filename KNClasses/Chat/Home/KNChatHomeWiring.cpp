/*
 * Registers the chat home's view controller classes and puts a layer of answers in front of the
 * screen kinds already installed. The layer makes the talk list root itself. Questions about a
 * given screen are decided by that object's real type, and the current chat target by what the
 * session service reports; both fall back to the earlier kinds.
 */
#include "KNClasses/Chat/Home/KNChatHomeWiring.h"

#include "KNClasses/Chat/Home/KNChatHomeServices.h"
#include "KNClasses/Chat/Home/KNChatMucNameSettingViewController.h"
#include "KNClasses/Chat/Home/KNChatMucSettingViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Floors/Main/KNMainScreenKinds.h"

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
        // Nobody signed in and no open target both end as an empty optional, which passes the
        // question on. A present id is returned even if it is an empty string.
        const auto sessions = KNChatHomeServices::sessions();
        const auto target = sessions ? sessions->currentChatTargetId() : std::nullopt;
        return target ? *target : others().currentChatTargetId();
    }
};

} // namespace

void KNChatHomeWiring::install() {
    KNSessionListViewController::registerClass();
    KNInstantMessageViewController::registerClass();
    KNChatMucNameSettingViewController::registerClass();
    KNChatMucSettingViewController::registerClass();
    // The argument is evaluated before install runs, so the new layer wraps the kinds that were
    // current until now.
    KNMainScreenKinds::install(std::make_shared<KNChatHomeScreenKinds>(KNMainScreenKinds::current()));
}
