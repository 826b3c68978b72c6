#pragma once
// A small popup pointing at a friend row with three buttons: the special focus (added or dropped, or a friend
// request for somebody who is not a friend), chat and the home page. A transparent layer covers the screen;
// a press goes to the delegate and closes the popup, a touch elsewhere only closes it. One popup at a time: asking
// for another takes the shown one away.
//
// Main thread (the one-at-a-time rule also holds across threads).

#include "KNClasses/Floors/Components/Alert/KNPopupView.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <memory>

class EditFriendDelegate {
public:
    virtual ~EditFriendDelegate() = default;
    // isFocus: the friend already has the special focus.
    virtual void focusFriendButtonAction(bool isFocus) = 0;
    virtual void chatButtonAction() = 0;
    virtual void profileButtonAction() = 0;
};

class KNEditFriendView : public ui::View, public KNPopupViewDelegate {
public:
    // The popup to use, its buttons in a popup of the given frame; any popup shown before is taken away.
    static std::shared_ptr<KNEditFriendView> EditFriendView(const gfx::Rect& popFrame);
    explicit KNEditFriendView(const gfx::Rect& frame);

    void setEditFriendDelegate(std::weak_ptr<EditFriendDelegate> delegate) { delegate_ = std::move(delegate); }
    void setIsFocusFriend(bool focus) { isFocusFriend_ = focus; }
    void setIsAddFriend(bool add) { isAddFriend_ = add; }
    // Builds the popup anew for the current flags and shows it pointing at the anchor, in the container.
    void setView(const ui::ViewPtr& anchor, const ui::ViewPtr& container);
    void dismiss();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void popupViewWasDismissedByUser(KNPopupView& popup) override;
    void popupViewDirectionChanged(int32_t direction) override;
    std::optional<double> popupViewGetViewFrameX(KNPopupView& popup) override;

    const std::shared_ptr<ui::Button>& focusFriendButton();
    const std::shared_ptr<ui::Button>& chatButton();
    const std::shared_ptr<ui::Button>& profileButton();
    const std::shared_ptr<KNPopupView>& popupView() const { return popupView_; }

private:
    std::shared_ptr<ui::Button> makeButton(const gfx::Rect& frame, const char* image, const std::string& title,
                                           void (KNEditFriendView::*action)());
    void focusPressed();
    void chatPressed();
    void profilePressed();

    std::weak_ptr<EditFriendDelegate> delegate_;
    std::shared_ptr<ui::Button> focusFriendButton_;
    std::shared_ptr<ui::Button> chatButton_;
    std::shared_ptr<ui::Button> profileButton_;
    std::shared_ptr<KNPopupView> popupView_;
    gfx::Rect popFrame_;
    bool isFocusFriend_ = false;
    bool isAddFriend_ = false;
};
