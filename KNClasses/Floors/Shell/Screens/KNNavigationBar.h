#pragma once
// The 44-point bar that every navigation screen owns in place of the platform's bar: a background picture, a
// back button on the left (a list icon on the root screen of a content stack, "catalog" mode), a title that
// opens the screen's pull-down menu when tapped (an arrow beside it turns over), and on the right either one
// right button or up to three extend buttons. The first two extend buttons carry the message and chat count
// badges and small red dots. It follows the light and night skins.
//
// The screen makes the bar, is its delegate and asks for a layout after changing the title or the offsets;
// the navigation controller gives the back button its picture and action.
//
// Main thread only (checked).

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KNNavigationBar;

class KNNavigationBarDelegate {
public:
    virtual ~KNNavigationBarDelegate() = default;
    // The menu was asked to open (true) or close, also when that is its state already.
    virtual void navigationBar(KNNavigationBar& bar, bool didClickExpand) = 0;
};

class KNNavigationBar : public KNView {
public:
    static constexpr double kBarHeight = 44;
    static constexpr uint32_t kMaxExtendButtonCount = 3;
    // Extend buttons made with a tag are this size.
    static constexpr double kTaggedButtonWidth = 45;
    // An extend button with this tag keeps the frame its owner gave it.
    static constexpr int kOwnFrameButtonTag = 90019;
    // The news feed's chat button, hidden while its tip button lies over the bar; a chat count brings it back.
    static constexpr int kNewsFeedChatButtonTag = 1003;
    static constexpr int kNewsFeedTipButtonTag = 2013;
    static constexpr std::string_view kMessageRedDot = "kMessageRedDot";
    static constexpr std::string_view kChatRedDot = "kChatRedDot";
    static constexpr std::string_view kTipsRedDot = "kTipsRedDot";
    static constexpr double kArrowTurnDuration = 0.3;

    static std::shared_ptr<KNNavigationBar> create(const gfx::Rect& frame) { return make<KNNavigationBar>(frame); }
    explicit KNNavigationBar(const gfx::Rect& frame);
    ~KNNavigationBar() override;

    double barHeight() const { return kBarHeight; }

    // --- Switches
    bool backButtonEnable() const { return backButtonEnable_; }
    // Hides the back button when off.
    void setBackButtonEnable(bool enable);
    bool expandEnable() const { return expandEnable_; }
    // Hides the arrow when off; title taps open the menu only while on.
    void setExpandEnable(bool enable);
    bool rightButtonEnable() const { return rightButtonEnable_; }
    // Hides the right button when off; on, hides every extend button.
    void setRightButtonEnable(bool enable);
    // Enables the right button when it is in use, else every extend button.
    void setExtendButtonsEnable(bool enable);
    bool isCatalog() const { return isCatalog_; }
    void setIsCatalog(bool catalog) { isCatalog_ = catalog; }
    int32_t appendleftoffsize() const { return appendleftoffsize_; }
    void setAppendleftoffsize(int32_t offset) { appendleftoffsize_ = offset; }
    const std::string& title() const { return title_; }
    // Shown at the next layout.
    void setTitle(std::string title) { title_ = std::move(title); }
    std::shared_ptr<KNNavigationBarDelegate> barDelegate() const { return barDelegate_.lock(); }
    void setBarDelegate(std::weak_ptr<KNNavigationBarDelegate> delegate) { barDelegate_ = std::move(delegate); }

    // --- Extend buttons (at most three)
    // False for no button or a full bar; otherwise appended and added to the bar.
    bool addExtendButton(const std::shared_ptr<ui::Button>& button);
    // Stops at the first refusal.
    bool addExtendButtons(const std::vector<std::shared_ptr<ui::Button>>& buttons);
    // First drops every extend button with the tag, so a tagged button replaces its namesake even on a full bar.
    bool addExtendButton(const std::shared_ptr<ui::Button>& button, int tag);
    // A button sized by its picture at layout that runs the action on touch-up-inside.
    bool addExtendButtonWithTarget(ui::Control::Action action, gfx::ImagePtr normal, gfx::ImagePtr highlighted);
    // The same, 45 x 44, added with the tag.
    bool addExtendButtonWithTarget(ui::Control::Action action, gfx::ImagePtr normal, gfx::ImagePtr highlighted,
                                   int tag);
    void cleanExtendButtonWithTag(int tag);
    // Removes every extend button; the badge backgrounds are made again (on the new buttons) at next use.
    void cleanExtendButtons();
    const std::vector<std::shared_ptr<ui::Button>>& extendButtons() const { return extendButtons_; }

    // --- Badges and red dots
    // count is a number of messages or chats; kind one of the red-dot kinds above (others change nothing).
    void showTipIcon(int32_t count, std::string_view kind);
    // Hidden below 1; "1".."9" on the narrow picture, "10".."99" on the wide one, "99" above.
    void updateTipView(ui::ImageView& badge, ui::Label& label, int32_t count);
    // Made on first use, transparent and without touches, inside the first (message) or second (chat) extend
    // button.
    const std::shared_ptr<ui::ImageView>& messageTipIcon();
    const std::shared_ptr<ui::Label>& messageTipLabel();
    const std::shared_ptr<ui::ImageView>& chatTipIcon();
    const std::shared_ptr<ui::Label>& chatTipLabel();
    const std::shared_ptr<ui::ImageView>& chatTipLittleIcon();
    const std::shared_ptr<ui::ImageView>& notifyRedDot();

    // --- Title and menu
    bool isExpand() const { return isExpand_; }
    // Only while expandEnable: stores the state, turns the arrow and tells the delegate.
    void setIsExpand(bool expand);
    // Turns the arrow over (open) or back, while expandEnable.
    void animatedExpand(bool expand);
    // A title tap: the opposite state, while expandEnable.
    void didClickTitle();

    // Drops the back button (and the action the navigation controller gave it) for a new plain one.
    void clearBackBtn();

    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ui::ImageView>& expandView() const { return expandView_; }
    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::ImageView>& seperatorImg() const { return seperatorImg_; }
    const std::shared_ptr<ui::GestureRecognizer>& titleTapRecognizer() const { return titleTap_; }

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    class TitleTapFilter;
    friend class TitleTapFilter;

    bool acceptsTitleTapAt(double x) const;
    std::shared_ptr<ui::ImageView> makeBadge(const gfx::Rect& frame, std::string_view picture) const;
    static std::shared_ptr<ui::Label> makeBadgeLabel();
    // Puts a badge part into the extend button at index when the bar has exactly two and the part has no parent.
    void attachToPairedButton(const std::shared_ptr<ui::View>& part, size_t index);
    // A badge background (and its count label) of the extend button at index, made on first use.
    const std::shared_ptr<ui::ImageView>& pairedBadge(std::shared_ptr<ui::ImageView>& icon, const gfx::Rect& frame,
                                                      std::shared_ptr<ui::Label>& label, size_t index);
    const std::shared_ptr<ui::Label>& pairedLabel(std::shared_ptr<ui::Label>& label, size_t index);
    static std::shared_ptr<ui::Button> makeBackButton();

    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::ImageView> messageTipIcon_;
    std::shared_ptr<ui::Label> messageTipLabel_;
    std::shared_ptr<ui::ImageView> chatTipIcon_;
    std::shared_ptr<ui::Label> chatTipLabel_;
    std::shared_ptr<ui::ImageView> chatTipLittleIcon_;
    std::shared_ptr<ui::Button> rightButton_;
    std::string title_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::shared_ptr<ui::ImageView> expandView_;
    bool isExpand_ = false;
    std::vector<std::shared_ptr<ui::Button>> extendButtons_;
    bool isCatalog_ = false;
    std::weak_ptr<KNNavigationBarDelegate> barDelegate_;
    int32_t appendleftoffsize_ = 0;
    std::shared_ptr<ui::ImageView> seperatorImg_;
    bool backButtonEnable_ = false;
    bool expandEnable_ = false;
    bool rightButtonEnable_ = false;
    std::shared_ptr<ui::ImageView> notifyRedDot_;
    std::shared_ptr<ui::GestureRecognizer> titleTap_;
    std::shared_ptr<TitleTapFilter> titleTapFilter_;
};
