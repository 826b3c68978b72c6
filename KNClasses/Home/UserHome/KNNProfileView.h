#pragma once
// The profile block of a member's home: the friend counts (taps open the friend lists), the relation buttons
// of another member's profile (accept or ignore a pending request, add as friend, chat), then one titled block
// per section of the profile model with its label and value rows, each with an edit button on the member's own
// profile; the nearby form ends with the member's newest photos. It grows to hold its rows and tells its
// delegate.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNNProfileModel.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KNNProfileView;

class KNNProfileViewDelegate {
public:
    virtual ~KNNProfileViewDelegate() = default;
    // 0 add as friend, 1 accept the request, 2 ignore it, 3 chat.
    virtual void nativeProfileViewButtonClicked(KNNProfileModel& model, int32_t buttonId) = 0;
    // 1 the member's friends, 2 the shared friends.
    virtual void nativeProfileViewFriendsItemClicked(KNNProfileView& view, int32_t kind) { (void)view, (void)kind; }
    virtual void nativeProfileViewFrameChanged(KNNProfileView& view) { (void)view; }
    // The edit button of a section of the own profile, by the section's tag (1 basic to 5 interests).
    virtual void nativeProfileViewUpdate(KNNProfileView& view, int32_t tag) { (void)view, (void)tag; }
    // A picture of the newest photos (the nearby form).
    virtual void nativeProfileViewPhotoClicked(KNNProfileView& view, int32_t index) { (void)view, (void)index; }
};

class KNNProfileView : public ui::View {
public:
    static constexpr int32_t kAddFriendButton = 0;
    static constexpr int32_t kAcceptButton = 1;
    static constexpr int32_t kDenyButton = 2;
    static constexpr int32_t kChatButton = 3;

    static std::shared_ptr<KNNProfileView> create(const gfx::Rect& frame) {
        return std::make_shared<KNNProfileView>(frame);
    }
    explicit KNNProfileView(const gfx::Rect& frame);

    void setRowMargin(double margin) { rowMargin_ = margin; }
    void setDelegate(std::weak_ptr<KNNProfileViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void setUserid(int64_t userId) { userId_ = userId; }
    void setNeedShowNearbyProfile(bool nearby) { nearby_ = nearby; }
    void setIsFriend(bool isFriend) { isFriend_ = isFriend; }
    // Builds the block from the model and grows to hold it.
    void load(const std::shared_ptr<KNNProfileModel>& model);
    // 4 accepted, 5 ignored: one disabled button says so; 6 builds the block again.
    void updateFriendReqInfo(int32_t state);

    const std::shared_ptr<KNNProfileModel>& source() const { return model_; }
    const ui::ButtonPtr& acceptFriendBtn() const { return acceptButton_; }
    const ui::ButtonPtr& denyFriendBtn() const { return denyButton_; }
    // Every button of the block by its id (the friend counts are not among them).
    ui::ButtonPtr buttonWithId(int32_t buttonId) const;
    const std::vector<ui::ButtonPtr>& friendsButtons() const { return friendsButtons_; }
    // The edit buttons of the own profile's sections, each tagged with its section's tag.
    const std::vector<ui::ButtonPtr>& editButtons() const { return editButtons_; }
    const std::vector<ui::ButtonPtr>& photoButtons() const { return photoButtons_; }
    // A white rounded block of label and value rows, as the sections show them.
    static ui::ViewPtr rowsBlock(gfx::Point origin, double width,
                                 const std::vector<std::pair<std::string, std::string>>& rows, double rowHeight);

private:
    double addRelationButtons(double top);
    double addNewestPhotos(double top);
    ui::ButtonPtr makeButton(const gfx::Rect& frame, const std::string& title, bool primary);
    void tellButton(int32_t buttonId);

    double rowMargin_ = 0;
    std::weak_ptr<KNNProfileViewDelegate> delegate_;
    int64_t userId_ = 0;
    bool nearby_ = false;
    bool isFriend_ = false;
    std::shared_ptr<KNNProfileModel> model_;
    ui::ButtonPtr acceptButton_;
    ui::ButtonPtr denyButton_;
    std::vector<std::pair<int32_t, ui::ButtonPtr>> buttons_;
    std::vector<ui::ButtonPtr> friendsButtons_;
    std::vector<ui::ButtonPtr> editButtons_;
    std::vector<ui::ButtonPtr> photoButtons_;
};
