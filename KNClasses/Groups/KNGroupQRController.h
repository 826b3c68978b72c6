#pragma once
// A group's QR card: head picture, name, "群号码:" and the code that leads to the group, saved to the phone's
// album or shared as a photo with a recommendation text. The server's code picture shows when it loads; the
// code drawn here stands in whenever it cannot (no address, a failed request or picture). Save and share wait
// until a code shows; the save reports what the album answered.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KVAlertView;

class KNGroupQRController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNGroupQRController";
    static constexpr std::string_view kTitle = "群二维码";
    static constexpr std::string_view kSavedText = "已保存到相册！";
    static constexpr std::string_view kSaveFailedText = "保存失败，请允许访问相册";
    static constexpr std::string_view kShareQuestion = "您将把二维码图片分享至手机相册，是否继续?";
    static constexpr int kCodeSide = 251;

    static void registerClass();
    void init(const KNGroupItemPtr& group);
    // By name ("groupId"), as the group's conversation opens it: the group as last cached.
    void initWithParams(const base::Value& params) override;

    void loadView() override;
    void changeSkinAction(KCResManager& manager) override;

    void saveQRImage();
    void showAlert();
    void publishQRImage();
    // The share text with the group's name, number and link.
    std::string shareText() const;

    const std::shared_ptr<ui::ImageView>& QRView() const { return QRView_; }
    const std::shared_ptr<ui::Label>& groupIDLabel() const { return groupIDLabel_; }
    const std::shared_ptr<ui::Label>& groupNameLabel() const { return groupNameLabel_; }
    const std::shared_ptr<ui::View>& groupCardView() const { return groupCardView_; }
    const std::shared_ptr<ui::Button>& shareBtn() const { return shareBtn_; }
    const std::shared_ptr<ui::Button>& saveBtn() const { return saveBtn_; }
    const std::shared_ptr<KVAlertView>& shareAlert() const { return shareAlert_; }
    // The local code shows (no server picture).
    bool showsLocalCode() const { return showsLocalCode_; }

private:
    void showLocalCode(const gfx::ImagePtr& image);
    void setImagebyUrl(const std::string& url, const gfx::ImagePtr& local);
    void setControllerFinishLoadStatus();
    void setButtonsEnabled(bool enabled);
    gfx::ImagePtr takeQRImage();
    void applyColours();

    int64_t groupId_ = 0;
    std::string groupName_;
    std::string groupNumber_;
    std::string groupHeadUrl_;
    gfx::ImagePtr groupQRImage_;
    bool showsLocalCode_ = false;
    std::shared_ptr<ui::View> metrixView_;
    std::shared_ptr<ui::View> backgroundView_;
    std::shared_ptr<ui::View> groupCardView_;
    std::shared_ptr<ui::ImageView> groupHeadView_;
    std::shared_ptr<ui::Label> groupNameLabel_;
    std::shared_ptr<ui::Label> groupIDLabel_;
    std::shared_ptr<ui::ImageView> QRView_;
    std::shared_ptr<ui::Button> shareBtn_;
    std::shared_ptr<ui::Button> saveBtn_;
    std::shared_ptr<KVAlertView> shareAlert_;
};
