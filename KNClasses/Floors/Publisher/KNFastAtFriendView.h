#pragma once
// The short list of matching friends that opens over an editor while a few characters follow an "@": a tap
// on one hands the editor that friend's mention text. It works on the friend list cached on the device and
// sends no request. The mention text is "@name(id)" with nothing between its parts.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "core/Pinyin.h"

#include "platform/base/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <string_view>

class KNFastAtFriendViewDelegate {
public:
    virtual ~KNFastAtFriendViewDelegate() = default;
    virtual void didSelectUser(const std::string& mention) = 0;
};

// One row: head, name, network.
class KNFastAtFriendViewCellCell : public ui::TableViewCell {
public:
    static constexpr std::string_view kIdentifier = "KNFastAtFriendViewCellCell";
    static std::shared_ptr<KNFastAtFriendViewCellCell> create();
    KNFastAtFriendViewCellCell();

    // A friend entry of the cached list.
    void setObject(const base::Value& friendEntry);
    // The look the friend rows of the publisher share: no selection style, the common cell background, the
    // list's name and detail styles.
    static void styleFriendRow(ui::TableViewCell& cell, ui::Label& name, ui::Label& detail);
    void layoutSubviews() override;

    const std::shared_ptr<KNUserHead>& headImageView() const { return headImageView_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }

private:
    void build();

    std::shared_ptr<KNUserHead> headImageView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> detailLabel_;
};

class KNFastAtFriendView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 45;

    // Reads the cached friend list once.
    static std::shared_ptr<KNFastAtFriendView> create(const gfx::Rect& frame);
    explicit KNFastAtFriendView(const gfx::Rect& frame);
    ~KNFastAtFriendView() override;

    // "@" + name + "(" + id + ")".
    static std::string mentionText(std::string_view name, int64_t id);

    void setParentview(std::weak_ptr<ui::View> parent) { parentview_ = std::move(parent); }
    void setDeldgate(std::weak_ptr<KNFastAtFriendViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The cached friends with their pinyin, sorted; false when there are none.
    bool getFriendListFromCache();
    void search(const std::string& text);
    // Searches; shows the list over the parent when something matches (true), else takes it away (false).
    bool showFastAtFriendView(const std::string& text);
    void hideFastAtFriendView();

    const std::string& searchText() const { return searchText_; }
    const base::Array& searchData() const { return searchData_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    void layoutSubviews() override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    class PinyinWatch;
    void build();
    void annotate();

    std::shared_ptr<ui::TableView> tableView_;
    base::Array friendData_;
    base::Array searchData_;
    std::weak_ptr<ui::View> parentview_;
    std::weak_ptr<KNFastAtFriendViewDelegate> delegate_;
    std::string searchText_;
    std::shared_ptr<PinyinWatch> pinyinWatch_;
};
