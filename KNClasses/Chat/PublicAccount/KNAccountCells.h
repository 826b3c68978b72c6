#pragma once
// The two rows of public accounts: KNChatAccountItemCell in the chat list (head and name; in search results
// both move left), and KNAccountListCell in account lists (head, name and a "聊天" button; taps on the head
// and on the button go to the delegate with the row's account).
//
// Main thread only.

#include "KNClasses/Floors/Components/Table/KSTableViewCell.h"

#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>

class KNUserHead;

// A row object holding one account.
class KNAccountTableItem : public KSTableObject {
public:
    explicit KNAccountTableItem(KNAccountItem item) : item(std::move(item)) {}
    KNAccountItem item;
};

class KNChatAccountItemCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KNChatAccountItemCell";
    static constexpr double kRowHeight = 57;

    static std::shared_ptr<KNChatAccountItemCell> create(const std::string& reuseIdentifier);
    static double tableViewRowHeightForObject(ui::TableView&, const KSObjectPtr&) { return kRowHeight; }
    KNChatAccountItemCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    void setItem(const KNAccountItem& item, bool isSearch = false);
    void setHighlighted(bool highlighted, bool animated) override;

    const std::shared_ptr<KNUserHead>& headView() const { return head_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return name_; }

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNUserHead> head_;
    std::shared_ptr<ui::Label> name_;
};

class KNAccountListCellDelegate {
public:
    virtual ~KNAccountListCellDelegate() = default;
    virtual void accountChatButtonAction(const KNAccountItem& item) { (void)item; }
    virtual void accountHeadImageButtonAction(const KNAccountItem& item) { (void)item; }
};

class KNAccountListCell : public KSTableViewCell {
public:
    static constexpr std::string_view kClassName = "KNAccountListCell";
    static constexpr double kRowHeight = 51;

    static std::shared_ptr<KNAccountListCell> create(const std::string& reuseIdentifier);
    static double tableViewRowHeightForObject(ui::TableView&, const KSObjectPtr&) { return kRowHeight; }
    KNAccountListCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier);

    // Takes a KNAccountTableItem.
    void setObject(const KSObjectPtr& object) override;
    void layoutSubviews() override;
    void setHighlighted(bool highlighted, bool animated) override;

    void setDelegate(const std::shared_ptr<KNAccountListCellDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<ui::Button>& chatButton() const { return chat_; }
    const std::shared_ptr<KNUserHead>& headView() const { return head_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return name_; }
    // The head picture was tapped.
    void headTapped();

private:
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::View> headBack_;
    std::shared_ptr<KNUserHead> head_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Button> chat_;
    std::weak_ptr<KNAccountListCellDelegate> delegate_;
    std::optional<KNAccountItem> item_;
};
