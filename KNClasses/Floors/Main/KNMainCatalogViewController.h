#pragma once
// The left-hand main menu: a header with the member's cover, head, name, school and VIP badge (a tap opens
// the own home page), the built-in section with its count badges followed by the server's app sections, and
// a footer with the QR scanner, the day and night popup and the settings popup. It keeps its selection on
// the screen shown as content, keeps the counts of its rows, loads the cover and the school (cached for a
// day), and records an action-log code for each built-in row a member chooses.
//
// A visitor sees the rows they may not open greyed out, no footer buttons, and a way back to the login guide.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogTouchView.h"
#include "KNClasses/Floors/Main/KNCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogHeadCoverView.h"
#include "KNClasses/Floors/Main/KNMainCatalogHeadDetailView.h"
#include "KNClasses/Floors/Main/KNMiniSetView.h"
#include "KNClasses/Floors/Main/KNStyleSelectView.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/NotificationCenter.h"
#include "platform/ui/Button.h"

#include <memory>
#include <optional>
#include <vector>

class KNMainCatalogPopupsListener;

// The footer's popups report through their listener.
class KNMainCatalogViewController : public KNCatalogViewController,
                                    public KNMainCatalogHeadViewDelegate,
                                    public CoverUpdateDelegate {
public:
    static constexpr double kFooterHeight = 45.0;
    static constexpr double kFixedHeaderHeight = 130.0;
    static constexpr double kCoverHeight = 246.0;
    static constexpr double kPopupTopFromBottom = 134.0;
    static constexpr double kCacheLifetime = 86400.0;
    static constexpr std::string_view kNewUserFromFillInfoKey = "newUserFromFillInfo";
    static constexpr std::string_view kHomeActionCode = "10116";

    explicit KNMainCatalogViewController(std::shared_ptr<KNCatalogDataSource> dataSource);
    ~KNMainCatalogViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void changeSkinAction(KCResManager& manager) override;
    void kelvorViewDidUnload() override;
    bool isReusableCell() const override { return false; }
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Footer and popups
    void buttonAction();
    void modalButtonPressed();
    void settingButtonPressed();
    void backAction();
    void catalogTouchViewTouchEnd(KNCatalogTouchView& view);
    void styleSelectView(KNStyleSelectView& view, bool isLightModelOn);
    void enterSet(KNMiniSetView& view);

    // --- Header
    void headViewDidTapAction() override;
    void showLogReg();
    void refreshHeaderView();

    // --- Rows
    // The route's row of section 0, if the menu knows it.
    static std::optional<int> rowForRoute(std::string_view route);
    void resetSelCell(std::string_view route);
    void changeCatalogTipNum(const base::Notification& notice);
    // The stored app lists again as the sections after the built-in one.
    void updateExtensionCatalog();

    // --- Cover and school
    void getCoverURL();
    double getLastUpdatedTimeStamp();
    void getCoverURLFromServer();
    void successLoadCoverInfo(const base::Value& reply);
    void loadCoverInfoFromCache();
    void updateCoverInfo(const base::Value& info);
    void coverImageDidFinishLoad() override;
    void getNetWorkFromCache();
    void getNetWorkFromServer();

    // --- Fields
    const std::shared_ptr<KCMainUser>& headerUserInfo() const { return headerUserInfo_; }
    const std::shared_ptr<KNCatalogTouchView>& touchView() const { return touchView_; }
    const std::shared_ptr<KNStyleSelectView>& styleSelectView() const { return styleSelectView_; }
    const std::shared_ptr<KNMiniSetView>& miniSetView() const { return miniSetView_; }
    const std::shared_ptr<KCBaseRequest>& coverInfoRequest() const { return coverInfoRequest_; }
    const std::shared_ptr<ui::Button>& settingButton() const { return settingButton_; }
    const std::shared_ptr<ui::Button>& metrixButton() const { return metrixButton_; }
    const std::shared_ptr<ui::Button>& modalButton() const { return modalButton_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<KNMainCatalogHeadCoverView>& userCoverView() const { return userCoverView_; }
    const std::shared_ptr<KNMainCatalogHeadDetailView>& headDetailView() const { return headDetailView_; }
    const ui::ImageViewPtr& footerView() const { return footerView_; }

protected:
    void didAttachToOwner() override;

private:
    std::weak_ptr<KNMainCatalogViewController> weakSelf();
    std::shared_ptr<ui::Button> footerButton(const gfx::Rect& frame, std::string_view imageKey,
                                             void (KNMainCatalogViewController::*action)());
    void closePopups();
    void observe(std::string_view name, std::function<void(KNMainCatalogViewController&, const base::Notification&)>);

    std::shared_ptr<KCMainUser> headerUserInfo_;
    std::shared_ptr<KNCatalogTouchView> touchView_;
    std::shared_ptr<KNStyleSelectView> styleSelectView_;
    std::shared_ptr<KNMiniSetView> miniSetView_;
    std::shared_ptr<KCClientLoginRequest> loginRequest_;
    std::shared_ptr<KCBaseRequest> coverInfoRequest_;
    std::shared_ptr<KCBaseRequest> schoolRequest_;
    std::shared_ptr<ui::Button> settingButton_;
    std::shared_ptr<ui::Button> metrixButton_;
    std::shared_ptr<ui::Button> modalButton_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<KNMainCatalogHeadCoverView> userCoverView_;
    std::shared_ptr<KNMainCatalogHeadDetailView> headDetailView_;
    ui::ViewPtr fixedHeaderView_;
    ui::ImageViewPtr footerView_;
    std::vector<base::ObserverToken> observers_;
    std::shared_ptr<KNMainCatalogPopupsListener> popupsListener_;
};
