#pragma once
// A row of the message centre and the notices screen: a notice (text, reply icon, time), a friend request or
// suggestion (name, words, extra line and its button or state), or a birthday (name, cake, sentence). The
// head carries a red dot while the row is unread. A leftward swipe of at least 35 points shows a delete
// button on every row but a birthday's; other pans go up to the screen for the swipe back.
//
// Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyModel.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "platform/base/ObserverList.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class KNMessageNotifyTableItemCell;

// Every call optional: the defaults do nothing.
class KNMessageNotifyTableItemCellDelegate {
public:
    virtual ~KNMessageNotifyTableItemCellDelegate() = default;
    // 1 accept a request, 2 send one (suggestions and address-book notices).
    virtual void confirmFriendsRequest(int action, KNMessageNotifyTableItemCell& cell) { (void)action, (void)cell; }
    virtual void cellShouldNotifyToSuper(ui::PanGestureRecognizer& pan, KNMessageNotifyTableItemCell& cell) {
        (void)pan, (void)cell;
    }
    virtual void cellShouldDelete(KNMessageNotifyTableItemCell& cell) { (void)cell; }
    virtual void delCellDidAppear(KNMessageNotifyTableItemCell& cell) { (void)cell; }
    virtual void delAllDelbuttons() {}
    virtual void setIsDeleting(bool deleting) { (void)deleting; }
};

// Told when a cell's revealing flag changes.
class KNMessageNotifyTableItemCellRevealingObserver {
public:
    virtual ~KNMessageNotifyTableItemCellRevealingObserver() = default;
    virtual void cellRevealingDidChange(KNMessageNotifyTableItemCell& cell) = 0;
};

class KNMessageNotifyTableItemCell : public ui::TableViewCell, public ui::GestureRecognizerDelegate {
public:
    static constexpr double kSwipeWidth = 35;
    static constexpr double kDetailX = 50;
    static constexpr double kDetailWidth = 232;
    // A request's button: at least this wide, its title kept this far from its edges, a spinner's room.
    static constexpr double kButtonWidth = 60;
    static constexpr double kTitleMargin = 10;
    static constexpr double kSpinnerRoom = 22;
    // Tags of the detail view's parts that a swipe hides.
    static constexpr int kFirstLineTag = 1100;
    static constexpr int kExtraTag = 1101;
    static constexpr int kActionButtonTag = 1102;
    static constexpr int kStateButtonTag = 1103;
    // Swipe-to-delete off.
    static constexpr int kNoSwipe = 3;

    static std::shared_ptr<KNMessageNotifyTableItemCell> create(std::string reuseIdentifier);
    KNMessageNotifyTableItemCell(ui::TableViewCellStyle style, std::string reuseIdentifier);

    // Builds the row for the item's kind; nothing for a null item.
    void setData(const KNMessageNotifyTableItemPtr& item);
    void setDirection(int direction);
    void dismisslDelete();
    void computeDelete();
    void acceptButtonAction();
    void recommdButtonAction();
    // The row height of an item: its message measured on one line decides one or two lines.
    static double heightForItem(const KNMessageNotifyTableItem& item);
    static bool isLongMessage(const std::string& message);

    void layoutSubviews() override;
    void setSelected(bool selected, bool animated) override { (void)selected, (void)animated; }
    void setHighlighted(bool highlighted, bool animated) override { (void)highlighted, (void)animated; }
    bool shouldBegin(ui::GestureRecognizer& recognizer) override;
    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override {
        (void)recognizer, (void)touch;
        return true;
    }

    const KNMessageNotifyTableItemPtr& itemData() const { return itemData_; }
    std::shared_ptr<KNMessageNotifyTableItemCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNMessageNotifyTableItemCellDelegate> delegate) { delegate_ = std::move(delegate); }
    int direction() const { return direction_; }
    // A flag kept with the cell for its observers; the screens clear it when they close every delete button.
    // Setting the value it has tells nobody.
    bool isRevealing() const { return revealing_; }
    void setRevealing(bool revealing);
    void addRevealingObserver(const std::shared_ptr<KNMessageNotifyTableItemCellRevealingObserver>& observer) {
        revealingObservers_.add(observer);
    }
    // Whether the delete button shows (the table's own editing is never used).
    bool isShowingDelete() const { return isEditing_; }
    const std::shared_ptr<ui::Button>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<ui::View>& detailView() const { return detailView_; }
    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::ImageView>& redDot() const { return redDot_; }
    // The first text line, and the action or state button of a request row (null on other rows).
    std::shared_ptr<ui::Label> messageLabel() const;
    std::shared_ptr<ui::Button> actionButton() const;
    std::shared_ptr<ui::Button> stateButton() const;

private:
    void build();
    void handlePan(ui::PanGestureRecognizer& pan);
    void buildNotice(ui::View& detail, const KNMessageNotifyTableItem& item);
    void buildBirthday(ui::View& detail, const KNMessageNotifyTableItem& item);
    void buildRequest(ui::View& detail, const KNMessageNotifyTableItem& item);
    void showSwipeParts(bool shown);

    KNMessageNotifyTableItemPtr itemData_;
    std::weak_ptr<KNMessageNotifyTableItemCellDelegate> delegate_;
    int direction_ = 0;
    bool isEditing_ = false;
    bool revealing_ = false;
    base::ObserverList<KNMessageNotifyTableItemCellRevealingObserver> revealingObservers_;
    gfx::Point startPoint_;
    gfx::Point endPoint_;
    double msgLabelWideth_ = kDetailWidth;
    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::View> detailView_;
    std::shared_ptr<ui::Button> deleteButton_;
    std::shared_ptr<ui::PanGestureRecognizer> panGesture_;
    std::shared_ptr<ui::ImageView> redDot_;
};
