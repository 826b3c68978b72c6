#pragma once
// The message centre's bar of three tabs across its bottom: "消息", "新的朋友" and "生日提醒", each with a
// badge over its top right (the unread count, at most 99, or the birthday picture). The bar knows nothing of
// the lists: the screen tells it the selection and the badges, and it tells the screen the tab tapped.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNMessageTabBarDelegate {
public:
    virtual ~KNMessageTabBarDelegate() = default;
    virtual void messageTabBarSwitch(int32_t type) = 0;
};

// One badge: a bubble with a number, or a picture.
class KNBadgeTipView : public ui::View {
public:
    static std::shared_ptr<KNBadgeTipView> create(const gfx::Rect& frame);
    explicit KNBadgeTipView(const gfx::Rect& frame) : ui::View(frame) {}
    // The number, capped at 99, or the skin picture instead of it.
    void showNumber(int64_t number, const std::optional<std::string>& imageName);

    const std::shared_ptr<ui::Label>& label() const { return label_; }
    const std::shared_ptr<ui::ImageView>& picture() const { return picture_; }

private:
    void build();

    std::shared_ptr<ui::ImageView> bgView_;
    std::shared_ptr<ui::Label> label_;
    std::shared_ptr<ui::ImageView> picture_;
};

class KNMessageTabBar;

class KNMessageTabBarCell : public ui::View {
public:
    static std::shared_ptr<KNMessageTabBarCell> create(const gfx::Rect& frame, const std::string& title, int32_t type,
                                                       std::weak_ptr<KNMessageTabBar> bar);
    explicit KNMessageTabBarCell(const gfx::Rect& frame) : ui::View(frame) {}

    void resetWithType(int32_t type, bool selected);
    void suitForChangSkin() { resetWithType(cellType_, selected_); }
    void handleBtnAction();

    const std::shared_ptr<ui::Button>& button() const { return button_; }
    bool selected() const { return selected_; }
    int32_t cellType() const { return cellType_; }

private:
    std::shared_ptr<ui::Button> button_;
    bool selected_ = false;
    int32_t cellType_ = 1;
    std::weak_ptr<KNMessageTabBar> bar_;
};

class KNMessageTabBar : public ui::View {
public:
    static constexpr double kHeight = 43;

    static std::shared_ptr<KNMessageTabBar> create(const gfx::Rect& frame);
    explicit KNMessageTabBar(const gfx::Rect& frame) : ui::View(frame) {}

    // Unread notices, unread friend requests, and 1 while birthdays wait; a 0 takes its badge away.
    void updateBadges(const std::vector<int64_t>& numbers);
    void updateSelectState(int32_t type);
    // From a cell: selects the tab, then tells the screen.
    void messageTabBarSwitch(int32_t type);
    void suitForChangSkin();

    void setDelegate(std::weak_ptr<KNMessageTabBarDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<KNMessageTabBarCell>>& cells() const { return cells_; }
    const std::vector<std::shared_ptr<KNBadgeTipView>>& badgeCells() const { return badgeCells_; }

private:
    void build();

    std::vector<std::shared_ptr<KNMessageTabBarCell>> cells_;
    std::vector<std::shared_ptr<KNBadgeTipView>> badgeCells_;
    std::shared_ptr<ui::ImageView> bgView_;
    std::weak_ptr<KNMessageTabBarDelegate> delegate_;
};
