#pragma once
// What the root container and the navigation operations ask of screens defined by features above them: the
// chat home that roots the talk list, the QR scanner, hybrid and table screens, the open conversation and the
// new-user guide. The features install an implementation; with none installed, every answer is the default
// written beside it.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include <cstdint>
#include <memory>
#include <string>

struct KNCatalogItem;

namespace ui {
class ViewController;
}

class KNMainScreenKinds : public KCHookSlot<KNMainScreenKinds> {
public:
    virtual ~KNMainScreenKinds() = default;
    // An empty screen that holds the place of a root no feature supplies.
    static std::shared_ptr<ui::ViewController> makeBlankScreen();
    // The content of a menu section whose screen no feature supplies: an empty page under the section's bar,
    // whose list button uncovers the menu like any section's.
    static std::shared_ptr<ui::ViewController> makeEmptySection(std::string title);
    // The root of the talk list while no chat home is installed: an empty chat list, and telling it apart.
    static std::shared_ptr<ui::ViewController> makeEmptyChatList();
    static bool isEmptyChatList(const ui::ViewController& screen);

    // The root screen of the talk list (the chat home); nullptr: a blank screen holds its place.
    virtual std::shared_ptr<ui::ViewController> makeTalkListRoot() { return nullptr; }
    // The chat home shows its session list (true), and brings it up.
    virtual bool isShowSessionList(ui::ViewController& chatHome) {
        (void)chatHome;
        return true;
    }
    virtual void showSessionList(ui::ViewController& chatHome) { (void)chatHome; }
    // The target id of the conversation open now; empty for none.
    virtual std::string currentChatTargetId() { return {}; }

    // The app page of a menu row (presented over the root); nullptr: the row opens nothing.
    virtual std::shared_ptr<ui::ViewController> makeAppPage(const KNCatalogItem& item) {
        (void)item;
        return nullptr;
    }

    // Every voice that plays stops (feed, comment and photo voices).
    virtual void stopAllVoices() {}
    // The password screen of a member who registered by phone and has no password yet (change mode 0,
    // no new sign-in afterwards); nullptr: none.
    virtual std::shared_ptr<ui::ViewController> makeChangePasswordScreen() { return nullptr; }

    // The QR scanner stops decoding while the menu is uncovered, and starts again when the content returns.
    virtual void setScannerDecoding(ui::ViewController& scanner, bool decoding) {
        (void)scanner;
        (void)decoding;
    }
    // Whether a tap on the status bar scrolls the screen's page or table to the top (hybrid pages and table
    // screens; others ignore it).
    virtual void setScrollsToTop(ui::ViewController& screen, bool scrollsToTop) {
        (void)screen;
        (void)scrollsToTop;
    }

    // The container's first load for a signed-in member: the address-book notice, and whether accepted friend
    // requests and new messages should make the guide focus those friends.
    virtual void showUploadIncreasedABPersonsAlert() {}
    virtual bool needDealFocusFriend() { return false; }
    virtual void focusFriendWithUid(int64_t userId) { (void)userId; }
};

// A feature's kinds that answer some questions and pass every other one to the kinds installed before them.
class KNForwardingMainScreenKinds : public KNMainScreenKinds {
public:
    explicit KNForwardingMainScreenKinds(std::shared_ptr<KNMainScreenKinds> others)
        : others_(others ? std::move(others) : std::make_shared<KNMainScreenKinds>()) {}

    std::shared_ptr<ui::ViewController> makeTalkListRoot() override { return others_->makeTalkListRoot(); }
    bool isShowSessionList(ui::ViewController& chatHome) override { return others_->isShowSessionList(chatHome); }
    void showSessionList(ui::ViewController& chatHome) override { others_->showSessionList(chatHome); }
    std::string currentChatTargetId() override { return others_->currentChatTargetId(); }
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

protected:
    KNMainScreenKinds& others() { return *others_; }

private:
    std::shared_ptr<KNMainScreenKinds> others_;
};
