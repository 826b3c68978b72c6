#pragma once
// The screens the own profile's edit buttons open, one per section (basic information, schools, work places,
// contact ways, interests) and the two that add a first school or work place. Each is handed the profile and
// the profile view it reports to. The basic section's and the contact details' forms save (their own headers); the
// others show their section's entries as the profile page draws them and do not save yet.
//
// Main thread only.

#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNNProfileView;

class KNNProfileEditViewController : public KNNavigationViewController {
public:
    // The section of the profile (1 basic to 5 interests) and the bar's title.
    KNNProfileEditViewController(int32_t sectionTag, std::string title);

    // The profile whose section the editor starts from.
    void setOriginSource(std::shared_ptr<KNNProfileModel> profile) { originSource_ = std::move(profile); }
    const std::shared_ptr<KNNProfileModel>& originSource() const { return originSource_; }
    void setProfileType(int32_t type) { profileType_ = type; }
    int32_t profileType() const { return profileType_; }
    void setUpdateDelegate(std::weak_ptr<KNNProfileView> view) { updateDelegate_ = std::move(view); }
    std::shared_ptr<KNNProfileView> updateDelegate() const { return updateDelegate_.lock(); }
    int32_t sectionTag() const { return sectionTag_; }

    void loadView() override;
    const std::shared_ptr<ui::ScrollView>& contentView() const { return content_; }

private:
    int32_t sectionTag_;
    int32_t profileType_ = 0;
    std::shared_ptr<KNNProfileModel> originSource_;
    std::weak_ptr<KNNProfileView> updateDelegate_;
    std::shared_ptr<ui::ScrollView> content_;
};

class KNNProfileSchoolInfoEditViewController : public KNNProfileEditViewController {
public:
    KNNProfileSchoolInfoEditViewController() : KNNProfileEditViewController(2, "编辑学校信息") {}
};

class KNNAddSchoolInfoViewController : public KNNProfileEditViewController {
public:
    KNNAddSchoolInfoViewController() : KNNProfileEditViewController(2, "添加学校") {}
};

class KNNProfileWorkInfoEditViewController : public KNNProfileEditViewController {
public:
    KNNProfileWorkInfoEditViewController() : KNNProfileEditViewController(3, "编辑工作信息") {}
};

class KNNEditWorkInfoViewController : public KNNProfileEditViewController {
public:
    KNNEditWorkInfoViewController() : KNNProfileEditViewController(3, "添加工作单位") {}
    void setAddNew(bool addNew) { addNew_ = addNew; }
    bool addNew() const { return addNew_; }

private:
    bool addNew_ = false;
};

class KNNProfileInterestEditViewController : public KNNProfileEditViewController {
public:
    KNNProfileInterestEditViewController() : KNNProfileEditViewController(5, "编辑兴趣爱好") {}
};
