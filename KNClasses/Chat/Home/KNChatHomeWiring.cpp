#include "KNClasses/Chat/Home/KNChatHomeWiring.h"

#include "KNClasses/Chat/Home/KNChatHomeServices.h"
#include "KNClasses/Chat/Home/KNChatMucNameSettingViewController.h"
#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Shell/Main/KNMainScreenKinds.h"

#include "KCCommon/SocketCenter/KSChatSessionService.h"

#include <memory>

namespace {

// The chat home's answers; everything else goes to the kinds installed before.
class KNChatHomeScreenKinds final : public KNMainScreenKinds {
public:
    explicit KNChatHomeScreenKinds(std::shared_ptr<KNMainScreenKinds> others)
        : others_(others ? std::move(others) : std::make_shared<KNMainScreenKinds>()) {}

    std::shared_ptr<ui::ViewController> makeTalkListRoot() override {
        return KNBaseViewController::make<KNInstantMessageViewController>();
    }
    bool isShowSessionList(ui::ViewController& chatHome) override {
        const auto* home = dynamic_cast<KNInstantMessageViewController*>(&chatHome);
        return home ? home->isShowSessionList() : others_->isShowSessionList(chatHome);
    }
    void showSessionList(ui::ViewController& chatHome) override {
        if (auto* home = dynamic_cast<KNInstantMessageViewController*>(&chatHome)) {
            home->showSessionList();
        } else {
            others_->showSessionList(chatHome);
        }
    }
    std::string currentChatTargetId() override {
        const auto sessions = KNChatHomeServices::sessions();
        const auto target = sessions ? sessions->currentChatTargetId() : std::nullopt;
        return target ? *target : others_->currentChatTargetId();
    }

    std::shared_ptr<ui::ViewController> makeAppPage(const KNCatalogItem& item) override {
        return others_->makeAppPage(item);
    }
    void stopAllVoices() override { others_->stopAllVoices(); }
    std::shared_ptr<ui::ViewController> makeChangePasswordScreen() override {
        return others_->makeChangePasswordScreen();
    }
    void setScannerDecoding(ui::ViewController& scanner, bool decoding) override {
        others_->setScannerDecoding(scanner, decoding);
    }
    void setScrollsToTop(ui::ViewController& screen, bool scrollsToTop) override {
        others_->setScrollsToTop(screen, scrollsToTop);
    }
    void showUploadIncreasedABPersonsAlert() override { others_->showUploadIncreasedABPersonsAlert(); }
    bool needDealFocusFriend() override { return others_->needDealFocusFriend(); }
    void focusFriendWithUid(int64_t userId) override { others_->focusFriendWithUid(userId); }

private:
    std::shared_ptr<KNMainScreenKinds> others_;
};

} // namespace

void KNChatHomeWiring::install() {
    KNSessionListViewController::registerClass();
    KNInstantMessageViewController::registerClass();
    KNChatMucNameSettingViewController::registerClass();
    KNMainScreenKinds::install(std::make_shared<KNChatHomeScreenKinds>(KNMainScreenKinds::current()));
}
