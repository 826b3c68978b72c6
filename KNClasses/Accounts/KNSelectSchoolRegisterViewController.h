#pragma once
// The school pick step of the registration guide ("选择学校"): up to three nearby schools as rows; the member
// touches one and taps "下一步", which stores the name and school and asks for recommended friends, or taps
// "点击自己填写" to search for the school by name instead.
//
// Main thread only.

#include "KNClasses/Accounts/KNSchoolStepViewController.h"

#include "platform/ui/Label.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class KNSelectSchoolRegisterViewController : public KNSchoolStepViewController {
public:
    static constexpr std::string_view kTitle = "选择学校";
    static constexpr size_t kMaxRows = 3;

    void initWithParams(const base::Value& params) override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    // Row i was touched down (highlighted arrow to the front) or the touch ended outside it (plain arrow).
    void touchDown(size_t row);
    void touchUpOutside(size_t row);
    void schoolButtonClick();
    void goNextAction();
    void goFill();
    void showWaitView() override;
    void cancelWaitView() override;

    const std::vector<KCSchoolBaseInfo>& schoolNameList() const { return schoolNameList_; }
    const std::vector<ui::ButtonPtr>& buttonArray() const { return buttonArray_; }
    int64_t selectedSchool() const { return selectedSchool_; }
    const ui::ButtonPtr& goNextButton() const { return goNextButton_; }
    const ui::ButtonPtr& nextButton() const { return nextButton_; }
    const ui::LabelPtr& descLabel() const { return descLabel_; }
    // The arrow on top of row i: true when the highlighted one is in front.
    bool isArrowHighlighted(size_t row) const;

protected:
    void submitFailed(const std::string& text) override;

private:
    struct Row {
        ui::ImageViewPtr background;
        ui::ImageViewPtr arrow;
        ui::ImageViewPtr arrowSelected;
    };
    void createSchoolViewCompenent(size_t index);
    void createLabel();
    void goFillSchool(size_t index);

    std::vector<KCSchoolBaseInfo> schoolNameList_;
    int64_t selectedSchool_ = 0;
    std::vector<ui::ButtonPtr> buttonArray_;
    std::array<Row, kMaxRows> rows_;
    ui::LabelPtr descLabel_;
    ui::ButtonPtr goNextButton_;
    ui::ButtonPtr nextButton_;
    std::shared_ptr<ui::HUD> progressHD_;
};
