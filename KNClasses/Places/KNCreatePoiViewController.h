#pragma once
// The form that creates a place the lists do not have: name, address and category, sent to "place/addPoi"
// with the opener's centre. The new place goes to the delegate; a failure is shown and the form closes. The
// category is chosen on an inline picker below the fields.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNPublishBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Places/KNPoiTypeListViewController.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KVAlertView;

class KNCreatePoiViewController : public KNPublishBaseViewController,
                                  public KNNavigationViewControllerDelegate,
                                  public KNCreatePoi,
                                  public ui::TextFieldDelegate {
public:
    static constexpr std::string_view kMethod = "place/addPoi";
    static constexpr std::string_view kTitle = "创建地点";
    static constexpr std::string_view kTypePrompt = "选择地点分类";
    static constexpr std::array<std::string_view, 6> kTypeNames = {
        kTypePrompt,        "私人地点(家/床/宿舍等)", "移动交通工具(公交/地铁等)",
        "非真实存在的地点", "真实固定的公共场所",     "其他"};
    static constexpr size_t kMaxLength = 128;
    static constexpr int64_t kTooLongCode = 40059;
    static constexpr int64_t kGiveUpCode = 40060;
    static constexpr std::string_view kGiveUpMessage = "确定要放弃创建地点吗？";
    static constexpr double kPickerHeight = 216;
    static constexpr double kToolbarHeight = 40;
    static constexpr double kPickerRowHeight = 60;

    // The opener's place information ("lon_gps", "lat_gps", "d") and the name typed so far.
    void initWithPoiInfoDic(const std::optional<base::Dictionary>& info);
    void initWithPoiInfoDic(const std::optional<base::Dictionary>& info, const std::string& name);
    // By route: {"info": ..., "name": ...}.
    void initWithParams(const base::Value& params) override;
    void setDelegate(std::weak_ptr<createPOIViewDelegate> delegate) override { delegate_ = std::move(delegate); }

    // The text as sent: quotes, ampersand, apostrophe and angle brackets as HTML entities.
    static std::string poiNamepreParseER(std::string_view text);
    // The place handed on from the "place/addPoi" reply and what was sent.
    static base::Dictionary createdPlace(const base::Value& reply, const base::Dictionary& sent);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override {
        return orientation == ui::InterfaceOrientation::Portrait;
    }

    void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) override;
    void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) override;

    void showPickTypeView();
    void hiddenPickTypeView();
    void toolbarAction();
    // A category chosen in the place category list.
    void didSelectedType(int32_t code, const std::string& name);
    void dismissSelf();

    // The category picker's rows and choice (through the form's listener).
    int numberOfComponentsInPickerView(ui::PickerView& pickerView);
    int numberOfRowsInComponent(ui::PickerView& pickerView, int component);
    std::optional<double> rowHeightForComponent(ui::PickerView& pickerView, int component);
    std::optional<std::string> titleForRow(ui::PickerView& pickerView, int row, int component);
    void didSelectRow(ui::PickerView& pickerView, int row, int component);

    bool textFieldShouldBeginEditing(ui::TextField& textField) override;
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    const std::shared_ptr<ui::TextField>& poiNameField() const { return poiNameField_; }
    const std::shared_ptr<ui::TextField>& poiAddressField() const { return poiAddressField_; }
    const std::shared_ptr<ui::TextField>& poiTypeField() const { return poiTypeField_; }
    const std::shared_ptr<ui::PickerView>& pickTypeView() const { return pickTypeView_; }
    const std::shared_ptr<ui::Toolbar>& toolBar() const { return toolBar_; }
    const std::optional<base::Dictionary>& query() const { return query_; }
    std::optional<int32_t> poiType() const { return poiType_; }
    // The last alert the form put up (give up, or a failure).
    const std::shared_ptr<KVAlertView>& alertView() const { return alertView_; }
    bool isSending() const { return request_ != nullptr; }

private:
    // Answers the category picker for the form, which it holds weakly.
    class PickerListener;
    std::shared_ptr<ui::TextField> makeField(double y, std::string_view label);
    void setSendEnabled(bool enabled);
    void sent(const base::Value& reply);
    void failed(const KCError& error);
    void resignFields();

    std::shared_ptr<ui::TextField> poiNameField_;
    std::shared_ptr<ui::TextField> poiAddressField_;
    std::shared_ptr<ui::TextField> poiTypeField_;
    std::optional<int32_t> poiType_;
    std::optional<base::Dictionary> query_;
    std::string initialName_;
    bool focusName_ = false;
    std::weak_ptr<createPOIViewDelegate> delegate_;
    std::shared_ptr<ui::PickerView> pickTypeView_;
    std::shared_ptr<ui::Toolbar> toolBar_;
    std::shared_ptr<KVAlertView> alertView_;
    std::shared_ptr<KCBaseRequest> request_;
    std::shared_ptr<PickerListener> pickerListener_;
};
