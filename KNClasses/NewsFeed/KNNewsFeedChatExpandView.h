#pragma once
// The author card of the news feed: the member's cover across the top, the head in its frame, the name and
// the "去主页" and "聊天" buttons, with a close button in the corner. It only reports the buttons; the
// controller (KNChatExpandAlertView) owns the dimming, the cover fetch and the choice.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>

class KCUser;
class KNUserHead;
class KVUICover;

class KNChatExpandViewDelegate {
public:
    virtual ~KNChatExpandViewDelegate() = default;
    virtual void goChat(int32_t) {}
    virtual void goHomePage(int32_t) {}
    virtual void closePopup(int32_t) {}
};

class KNNewsFeedChatExpandView : public ui::View {
public:
    static constexpr double kWidth = 288;
    static constexpr double kHeight = 260;
    static constexpr double kCoverHeight = 150;

    explicit KNNewsFeedChatExpandView(const gfx::Rect& frame = {});
    static std::shared_ptr<KNNewsFeedChatExpandView> create(const gfx::Rect& frame,
                                                            const std::shared_ptr<KNChatExpandViewDelegate>& delegate);

    // The head (from the user's head URL, else from the profile) and the name.
    void setObject(const KCUser& user);
    void homeButtonAction();
    void chatButtonAction();
    void closeButtonAction();

    const std::shared_ptr<KVUICover>& uiCover() const { return uiCover_; }
    const std::shared_ptr<KNUserHead>& userHead() const { return userHead_; }
    const ui::LabelPtr& nameLabel() const { return nameLabel_; }
    const ui::ButtonPtr& homeButton() const { return homeButton_; }
    const ui::ButtonPtr& chatButton() const { return chatButton_; }
    const ui::ButtonPtr& closeButton() const { return closeButton_; }

private:
    void build();
    void loadHead(const std::string& url);

    std::weak_ptr<KNChatExpandViewDelegate> delegate_;
    ui::ImageViewPtr coverImageView_;
    std::shared_ptr<KVUICover> uiCover_;
    ui::ImageViewPtr headBackgroundImageView_;
    ui::ImageViewPtr headDefaultImageView_;
    std::shared_ptr<KNUserHead> userHead_;
    ui::ButtonPtr closeButton_;
    ui::LabelPtr nameLabel_;
    ui::ButtonPtr homeButton_;
    ui::ButtonPtr chatButton_;
};
