#pragma once
// The small QR button of a home's name strip and the QR card it opens. The button carries a member's id and
// name; a tap pushes that member's card on the navigation of the screen the button is shown in. The card
// shows the member's head, name and last work place or school ("user/getInfoForPrivate") over the QR code of
// their card link ("http://<mobile web host>/qr/profile/<id>"): the server's code picture ("user/getTwoDivCodeUrl"),
// or, when that fails or names no picture, the code drawn here at error correction level L. The bar's button
// saves the card to the album once the code shows, and says how the save went.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNNMetrixMiniButton : public ui::Button {
public:
    static constexpr double kSide = 26;

    KNNMetrixMiniButton(const gfx::Rect& frame, int64_t userId, std::string userName)
        : ui::Button(frame), userId_(userId), userName_(std::move(userName)) {}

    int64_t userId() const { return userId_; }
    // A shown home turned into another member's carries that member.
    void setUserId(int64_t userId) { userId_ = userId; }
    const std::string& userName() const { return userName_; }
    void setUserName(std::string name) { userName_ = std::move(name); }
    double width() const { return frame().width(); }

private:
    int64_t userId_;
    std::string userName_;
};

class KNNMetrixCodeHandler {
public:
    static KNNMetrixCodeHandler& sharedHandler();

    // 26 x 26 at the screen's right edge less 36, 10 down.
    std::shared_ptr<KNNMetrixMiniButton> miniMetrixIconWithUserId(int64_t userId, std::string userName);
    // The card of the button's member, pushed on the navigation of the screen that shows the button.
    void showMetrixCode(const KNNMetrixMiniButton& button);

private:
    base::SequenceChecker sequence_;
};

class KNMyMetrixCodeController : public KNNavigationViewController {
public:
    static constexpr std::string_view kClassName = "KNMyMetrixCodeController";
    static constexpr int kCodeSide = 250;
    static constexpr std::string_view kSavedText = "已保存到相册！";
    static constexpr std::string_view kSaveFailedText = "保存失败，请允许访问相册";

    KNMyMetrixCodeController(std::string userName, int64_t userId);
    ~KNMyMetrixCodeController() override;
    // Opened by its class name with the card's id and name (the homes' face).
    static void registerClass();

    // "http://<mobile web host>/qr/profile/<id>".
    static std::string cardLink(int64_t userId);
    // The link's QR code, black modules on white, kCodeSide pixels square; nullptr when it cannot be made.
    static gfx::ImagePtr genMetrixCode(int64_t userId);

    void loadView() override;
    // The address of a "user/getTwoDivCodeUrl" reply: the text, or an array's first; empty when unusable.
    static std::string codeAddress(const base::Value& reply);
    // The card as a picture to the saved-photos album; the button stays off afterwards.
    void saveCard();
    // The code shows: the overlay goes and the card can be saved.
    void setControllerFinishLoadStatus();
    bool isLoading() const { return loading_; }
    // The last entry's name of the work places, else of the universities, else of the high schools.
    static std::string schoolDescription(const base::Value& info);

    int64_t currentUid() const { return userId_; }
    const std::string& currentName() const { return userName_; }
    const std::shared_ptr<ui::ImageView>& qrCodeView() const { return qrCodeView_; }
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }
    const std::shared_ptr<ui::Label>& schoolDescriptionLabel() const { return schoolLabel_; }
    const std::shared_ptr<ui::View>& card() const { return card_; }

private:
    void sendCodeRequest();
    void genLocalMetrixCode();

    std::string userName_;
    int64_t userId_;
    std::shared_ptr<ui::View> card_;
    std::shared_ptr<KCBaseRequest> codeRequest_;
    bool loading_ = false;
    bool saved_ = false;
    std::shared_ptr<ui::ImageView> qrCodeView_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> schoolLabel_;
    std::shared_ptr<KCBaseRequest> infoRequest_;
};
