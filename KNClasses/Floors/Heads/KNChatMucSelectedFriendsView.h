#pragma once
// The strip under a friend picker that shows who is picked so far: one head tile per person in picking order,
// a dotted tile where the next one goes, and an OK button titled with the count. It keeps the ordered
// selection and the limit of 100 (picked plus the group's existing members) when its delegate can say so
// (showAlert); the caller decides who is picked and tells the strip.
//
// A tap on a head tile is reported to the delegate and posted as "notifacitionselectitem"; the strip does not
// remove the person itself.
//
// Make it with create. Main thread only.

#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendView.h"

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class KNChatMucSelectedFriendsView;

class KNChatMucSelectedFriendsViewDelegate {
public:
    virtual ~KNChatMucSelectedFriendsViewDelegate() = default;
    virtual void selectedFriendViewTouch(KNChatMucSelectedFriendsView& view,
                                         const KNChatMucSelectedFriendItemPtr& item) = 0;
    virtual void
    selectedFriendViewControllerDidFinishSelectingFriends(KNChatMucSelectedFriendsView& view,
                                                          const std::vector<KNChatMucSelectedFriendItemPtr>& items) = 0;
    // Whether the delegate shows the limit alert; a delegate that does not lifts the limit.
    virtual bool implementsShowAlert() const { return false; }
    virtual void showAlert() {}
};

class KNChatMucSelectedFriendsView : public KNView {
public:
    static constexpr std::string_view kSelectItemNotification = "notifacitionselectitem";
    static constexpr int kMemberLimit = 100;
    static constexpr double kHeight = 45;
    static constexpr double kSlotGap = 5;
    static constexpr double kAnimationDuration = 0.2;

    static std::shared_ptr<KNChatMucSelectedFriendsView> create(const gfx::Rect& frame);
    explicit KNChatMucSelectedFriendsView(const gfx::Rect& frame);

    void addItem(const KNChatMucSelectedFriendItemPtr& item, bool animation);
    void removeItem(const KNChatMucSelectedFriendItemPtr& item, bool animation);
    void removeAllItems();
    const std::vector<KNChatMucSelectedFriendItemPtr>& getSelectItem() const { return items_; }
    // A check mark (true) for every picked user id.
    std::map<int64_t, bool> checkMarks() const;
    int getMemberCount() const { return static_cast<int>(items_.size()) + numberOfMembers_; }
    // The index of the first item with the same user id; npos for none.
    size_t indexOfItem(const KNChatMucSelectedFriendItemPtr& item) const;
    static constexpr size_t npos = static_cast<size_t>(-1);

    int numberOfMembers() const { return numberOfMembers_; }
    void setNumberOfMembers(int count) { numberOfMembers_ = count; }
    gfx::Size itemSize() const { return itemSize_; }
    void setItemSize(gfx::Size size) { itemSize_ = size; }
    void setDelegate(std::weak_ptr<KNChatMucSelectedFriendsViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Button>& addItemButton() const { return addItemButton_; }
    const std::shared_ptr<ui::Button>& okButton() const { return okButton_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::vector<std::shared_ptr<KNChatMucSelectedFriendView>>& selectedViews() const { return views_; }

    void changeSkinAction(KCResManager& manager) override;

private:
    void build();
    gfx::Rect slot(size_t index) const;
    void layoutFriendsViewAnimation(bool animated);
    void updateOkButton();
    void okAction();
    void friendViewTouchAction(const std::shared_ptr<KNChatMucSelectedFriendView>& tile);

    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::vector<KNChatMucSelectedFriendItemPtr> items_;
    std::vector<std::shared_ptr<KNChatMucSelectedFriendView>> views_;
    std::shared_ptr<ui::Button> addItemButton_;
    std::shared_ptr<ui::Button> okButton_;
    int numberOfMembers_ = 0;
    gfx::Size itemSize_{38, 38};
    std::weak_ptr<KNChatMucSelectedFriendsViewDelegate> delegate_;
};
