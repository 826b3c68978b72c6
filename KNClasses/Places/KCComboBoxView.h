#pragma once
// A drop-down selector: a wide button with the chosen entry's title and a small arrow, and under it the list of
// entries that slides down on a tap and back up on a choice or a second tap. The box keeps no selected index:
// a choice changes the button's title and goes to the delegate, which also hears when the list has opened
// (at the start of the slide) and closed (at its end). While a slide runs every open or close is ignored.
// The box grows downwards while its list is open, so its superview must let it reach below.
//
// Main thread only.

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry: its title and the caller's data, handed back unchanged.
class KCComboBoxItem {
public:
    static std::shared_ptr<KCComboBoxItem> createItemWithTitle(std::string title,
                                                               std::optional<base::Dictionary> info = std::nullopt);
    KCComboBoxItem(std::string title, std::optional<base::Dictionary> info)
        : title_(std::move(title)), itemInfo_(std::move(info)) {}

    const std::string& title() const { return title_; }
    const std::optional<base::Dictionary>& itemInfo() const { return itemInfo_; }

private:
    std::string title_;
    std::optional<base::Dictionary> itemInfo_;
};
using KCComboBoxItemPtr = std::shared_ptr<KCComboBoxItem>;

class KCComboBoxView;

class KCComboBoxListDelegate {
public:
    virtual ~KCComboBoxListDelegate() = default;
    virtual void didSelectComboBoxWithItem(const KCComboBoxItemPtr& item) = 0;
    // True when the list has opened, false once it has closed.
    virtual void comboBoxList(KCComboBoxView& box, bool isOpend) { (void)box, (void)isOpend; }
};

class KCComboBoxView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kDefaultCellHeight = 45;
    static constexpr double kDefaultHeight = 70;
    static constexpr std::string_view kCellIdentifier = "comboBoxListCell";

    // A list at most maxHeight high.
    static std::shared_ptr<KCComboBoxView> create(const gfx::Rect& frame, double maxHeight);
    // The list may reach the bottom of the application's frame.
    static std::shared_ptr<KCComboBoxView> create(const gfx::Rect& frame);
    // The application frame's width, 70 high.
    static std::shared_ptr<KCComboBoxView> create();
    KCComboBoxView(const gfx::Rect& frame, double maxHeight);
    ~KCComboBoxView() override;

    void setDelegate(std::weak_ptr<KCComboBoxListDelegate> delegate) { delegate_ = std::move(delegate); }

    // Refused while the list is open; an index past the end appends. The first entry's title goes on the button.
    bool insertItem(const KCComboBoxItemPtr& item, int32_t index);
    bool insertItem(const KCComboBoxItemPtr& item);
    bool insertItemWithTitle(const std::string& title);
    bool insertItemWithTitle(const std::string& title, int32_t index);
    // The entries become these; the first one's title goes on the button when there is one.
    bool resetItems(const std::vector<KCComboBoxItemPtr>& items);
    // Shows that entry's title without telling the delegate; false outside the entries.
    bool setSelectedItem(int32_t index);
    // Leaves the state named: true closes an open list, false opens a closed one.
    void showOrHideList(bool shown, bool animated);
    void toolBarButtonClicked();

    void changeButtonImage(const std::string& key);
    void changeButtonImageHighlighted(const std::string& key);

    const std::shared_ptr<ui::Button>& toolBarButton();
    const std::shared_ptr<ui::ImageView>& buttonArrow();
    const std::shared_ptr<ui::TableView>& listTable();
    const ui::ViewPtr& listTableBackgroundView();

    const std::vector<KCComboBoxItemPtr>& listItems() const { return listItems_; }
    double cellHeigth() const { return cellHeigth_; }
    void setCellHeigth(double height) { cellHeigth_ = height; }
    double maxHeight() const { return maxHeight_; }
    void setMaxHeight(double height) { maxHeight_ = height; }
    bool animated() const { return animated_; }
    void setAnimated(bool animated) { animated_ = animated; }
    bool isListShowed() const { return isListShowed_; }
    bool isListAnimating() const { return isListAnimating_; }
    bool isDataChange() const { return isDataChange_; }
    const std::string& buttonImage() const { return buttonImage_; }
    const std::string& buttonImageHighlighted() const { return buttonImageHighlighted_; }

    // --- The list
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void showList();
    void hideList();
    void adaptiveButtonArrow();
    // The title on the button and the arrow at its end.
    void showTitle(const std::string& title);
    void pointArrow(bool up);
    void finishAnimation(bool closing);
    std::shared_ptr<KCComboBoxView> self();

    std::weak_ptr<KCComboBoxListDelegate> delegate_;
    std::vector<KCComboBoxItemPtr> listItems_;
    std::shared_ptr<ui::Button> toolBarButton_;
    std::shared_ptr<ui::ImageView> buttonArrow_;
    std::shared_ptr<ui::TableView> listTable_;
    ui::ViewPtr listTableBackgroundView_;
    std::string buttonImage_ = "lbs_tabbar_btn";
    std::string buttonImageHighlighted_ = "lbs_tabbar_btn_hl";
    double cellHeigth_ = kDefaultCellHeight;
    double maxHeight_;
    bool animated_ = true;
    bool isListShowed_ = false;
    bool isListAnimating_ = false;
    bool isDataChange_ = true;
};
