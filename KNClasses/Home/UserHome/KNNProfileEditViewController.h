#pragma once
// The base of the screens the own profile's edit buttons open, one per section (basic information, schools,
// work places, contact ways, interests). Each is handed the profile and the profile view it reports to; a plain
// instance shows its section as the profile page draws it. The forms share the profile update call with its wait
// indicator and messages, the form table and the question before leaving unsaved changes.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "KNClasses/Home/UserHome/KNNProfileEditDelegate.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class KNNProfileView;
class KVAlertView;

class KNNProfileEditViewController : public KNNavigationViewController {
public:
    // The section of the profile (1 basic to 5 interests) and the bar's title.
    KNNProfileEditViewController(int32_t sectionTag, std::string title);
    ~KNNProfileEditViewController() override;

    // The profile whose section the editor starts from.
    void setOriginSource(std::shared_ptr<KNNProfileModel> profile) { originSource_ = std::move(profile); }
    const std::shared_ptr<KNNProfileModel>& originSource() const { return originSource_; }
    void setProfileType(int32_t type) { profileType_ = type; }
    int32_t profileType() const { return profileType_; }
    void setUpdateDelegate(std::weak_ptr<KNNProfileView> view) { updateDelegate_ = std::move(view); }
    std::shared_ptr<KNNProfileView> updateDelegate() const { return updateDelegate_.lock(); }
    // Where the school and work editors report: the one set, else the profile view.
    void setEditDelegate(std::weak_ptr<KNNProfileEditDelegate> delegate) { editDelegate_ = std::move(delegate); }
    std::shared_ptr<KNNProfileEditDelegate> editDelegate() const;
    int32_t sectionTag() const { return sectionTag_; }

    void loadView() override;
    const std::shared_ptr<ui::ScrollView>& contentView() const { return content_; }
    // The question asked before leaving a changed form; null until then.
    const std::shared_ptr<KVAlertView>& leaveAlert() const { return leaveAlert_; }

protected:
    static constexpr double kFormWidth = 304;
    static constexpr double kFormTop = 13;

    // The profile background under the bar and a plain, clear form table 304 wide, centred, 13 below the bar,
    // down to the bottom; the bar's right button titled `rightTitle`, calling formRightAction.
    std::shared_ptr<ui::TableView> makeFormTable(const std::string& rightTitle);
    virtual void formRightAction() {}
    // The bar's own back button gives way to one that asks before leaving while formChanged says so.
    void replaceBackButton();
    virtual bool formChanged() const { return false; }
    // Pops at once, or after "是" to "是否取消编辑" when `changed`.
    void leave(bool changed);
    void popEditor();
    void pushEditor(const std::shared_ptr<ui::ViewController>& editor);
    // "user/updateInfo" under the wait indicator: a result of 1 shows "添加成功" and runs `saved`, another
    // result "添加失败", a failure its text; the form stays unless `saved` closes it.
    void sendUpdate(base::Dictionary params, int64_t type, std::function<void()> saved);
    void setRightButtonEnabled(bool enabled);

private:
    int32_t sectionTag_;
    int32_t profileType_ = 0;
    std::shared_ptr<KNNProfileModel> originSource_;
    std::weak_ptr<KNNProfileView> updateDelegate_;
    std::weak_ptr<KNNProfileEditDelegate> editDelegate_;
    std::shared_ptr<ui::ScrollView> content_;
    std::shared_ptr<KVAlertView> leaveAlert_;
    std::shared_ptr<KCBaseRequest> request_;
};
