#pragma once
// The profile page of a member's home: from the top the relation buttons (greet and add as friend, or accept
// and ignore an open request; none on the own profile and for friends), then the profile sections one under
// the other, and for a person opened from the nearby-people list the short form with the newest photos. Taps
// go to the delegate (the home); the profile editors report here, and the page rebuilds from the model.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNNProfileEditDelegate.h"
#include "KNClasses/Home/UserHome/KNNearbyProfileView.h"
#include "KNClasses/Home/UserHome/KNNProfileModel.h"
#include "KNClasses/Home/UserHome/KNNProfileSections.h"
#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KNNProfileView;

class KNNProfileViewDelegate {
public:
    virtual ~KNNProfileViewDelegate() = default;
    // 0 add as friend, 1 accept the request, 2 ignore it, 3 greet.
    virtual void nativeProfileViewButtonClicked(KNNProfileModel& model, int32_t buttonId) = 0;
    // 1 the member's friends, 2 the shared friends.
    virtual void nativeProfileViewFriendsItemClicked(KNNProfileView& view, int32_t kind) { (void)view, (void)kind; }
    virtual void nativeProfileViewFrameChanged(KNNProfileView& view) { (void)view; }
    // A section's edit control, by the section's tag (1 basic, 2 schools, 3 work, 4 contact, 5 interests).
    virtual void nativeProfileViewUpdate(KNNProfileView& view, int32_t tag) { (void)view, (void)tag; }
    // A picture of the newest photos (the nearby form).
    virtual void nativeProfileViewPhotoClicked(KNNProfileView& view, int32_t index) { (void)view, (void)index; }
};

// The title strip above the nearby photos.
class KNNProfileCell : public KNView {
public:
    static std::shared_ptr<KNNProfileCell> initTitleCell(std::string_view title, double width, double top);
    explicit KNNProfileCell(const gfx::Rect& frame) : KNView(frame) {}
    void changeSkinAction(KCResManager& manager) override;
    const std::shared_ptr<ui::Label>& cellName() const { return cellName_; }

private:
    std::shared_ptr<ui::Label> cellName_;
};

class KNNProfileView : public KNView, public KNNProfileEditDelegate {
public:
    static constexpr int32_t kAddFriendButton = 0;
    static constexpr int32_t kAcceptButton = 1;
    static constexpr int32_t kDenyButton = 2;
    static constexpr int32_t kChatButton = 3;

    static std::shared_ptr<KNNProfileView> create(const gfx::Rect& frame) {
        return KNView::make<KNNProfileView>(frame);
    }
    explicit KNNProfileView(const gfx::Rect& frame);

    void setRowMargin(double margin) { rowMargin_ = margin; }
    void setDelegate(std::weak_ptr<KNNProfileViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setUserid(int64_t userId) { userId_ = userId; }
    int64_t userid() const { return userId_; }
    void setNeedShowNearbyProfile(bool nearby) { nearby_ = nearby; }
    void setIsFriend(bool isFriend) { isFriend_ = isFriend; }
    // Builds the whole page from the model and takes its height.
    void load(const std::shared_ptr<KNNProfileModel>& model);
    // 4 accepted, 5 ignored: a disabled bar says so in place of both buttons; anything else nothing.
    void updateFriendReqInfo(int32_t state);
    // Lays out the sections again under the relation buttons and tells the delegate.
    void reloadProfileInfo();
    void changeSkinAction(KCResManager& manager) override;

    // --- What the editors report
    void editBasicInfomation(const KNNProfileItems& items);
    // The editors changed the model's school lists in place.
    void editSchool() override;
    // A kind's whole saved list replaces the model's.
    void addSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) override;
    void editSchool(const std::vector<KNNSchoolItem>& schools, int32_t kind) override { addSchool(schools, kind); }
    void editWork(const KNNWorkPlaces& places) override;
    void updateWork(const KNNWorkPlaces& places, bool isAddNew) override;
    // The saved interest texts by key.
    void editInterest(const std::map<std::string, std::string>& texts);

    // The data section of a tag (1 basic to 5 interests) over the model's container; none for another tag.
    static std::shared_ptr<KNNProfileSection> sectionForTag(const KNNProfileModel& model, int32_t tag);

    const std::shared_ptr<KNNProfileModel>& source() const { return model_; }
    double profileInfoTop() const { return profileInfoTop_; }
    const ui::ButtonPtr& requestFriendBtn() const { return requestFriendBtn_; }
    const ui::ButtonPtr& startChatBtn() const { return startChatBtn_; }
    const ui::ButtonPtr& acceptFriendBtn() const { return acceptFriendBtn_; }
    const ui::ButtonPtr& denyFriendBtn() const { return denyFriendBtn_; }
    const ui::ButtonPtr& acceptDenyBtn() const { return acceptDenyBtn_; }
    // The relation button of the id while it is on the page.
    ui::ButtonPtr buttonWithId(int32_t buttonId) const;
    // The sections of the last layout, in page order (those not shown are absent).
    const std::vector<std::shared_ptr<KNNProfileSection>>& sections() const { return sections_; }
    const std::shared_ptr<KNNProfileFriendsInfoSection>& friendsInfoSection() const { return friendsInfoSection_; }
    // The sections' edit buttons, each tagged with its section's tag.
    std::vector<ui::ButtonPtr> editButtons() const;
    // The newest photos of the nearby form, when it shows any.
    const std::shared_ptr<KNNearbyProfileView>& nearbyPhotos() const { return nearbyPhotos_; }

private:
    void showProfileInfo(double top);
    void showNearbyProfileInfo(double top);
    ui::ButtonPtr relationButton(ui::ButtonPtr& button, const std::string& title, int32_t buttonId);
    void tellButton(int32_t buttonId);
    void clearProfileInfo();
    void rebuild();

    double rowMargin_ = 0;
    std::weak_ptr<KNNProfileViewDelegate> delegate_;
    int64_t userId_ = 0;
    bool nearby_ = false;
    bool isFriend_ = false;
    double profileInfoTop_ = 10;
    std::shared_ptr<KNNProfileModel> model_;
    ui::ButtonPtr requestFriendBtn_;
    ui::ButtonPtr startChatBtn_;
    ui::ButtonPtr acceptFriendBtn_;
    ui::ButtonPtr denyFriendBtn_;
    ui::ButtonPtr acceptDenyBtn_;
    std::vector<std::shared_ptr<KNNProfileSection>> sections_;
    std::shared_ptr<KNNProfileFriendsInfoSection> friendsInfoSection_;
    std::shared_ptr<KNNProfileCell> photoTitle_;
    std::shared_ptr<KNNearbyProfileView> nearbyPhotos_;
};
