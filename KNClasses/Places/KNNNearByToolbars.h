#pragma once
// The native bars a nearby page asks for under its navigation bar: a title line over two drop-down lists side
// by side (the filter bar), or over one row of buttons of which one is marked (the button bar). They show the
// entries the page gave ({"title", "itemInfo"} dictionaries) and pass the member's choice to the page; they
// keep nothing beyond what they show. The filter bar keeps at most one list open and tells the page only when
// the first list opens and the last one closes.
//
// Main thread only.

#include "KNClasses/Places/KCComboBoxView.h"

#include "platform/base/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The common look of both bars: shadowed, the skin's background, and a blue title line on top.
class KNNNearByToolbarBase : public ui::View {
public:
    static constexpr double kTitleHeightRatio = 0.3929;
    static constexpr double kControlsTopRatio = 0.4643;
    static constexpr double kControlsHeightRatio = 0.4529;

    explicit KNNNearByToolbarBase(const gfx::Rect& frame);
    const ui::ViewPtr& background();
    const std::shared_ptr<ui::Label>& topTitleBarLabel();

protected:
    void buildBar(const std::string& title);

private:
    ui::ViewPtr background_;
    std::shared_ptr<ui::Label> topTitleBarLabel_;
};

class KNNNearByFilterToolbar final : public KNNNearByToolbarBase, public KCComboBoxListDelegate {
public:
    // leftItems and rightItems: arrays of entry dictionaries; anything else gives an empty list.
    static std::shared_ptr<KNNNearByFilterToolbar> create(const gfx::Rect& frame, const std::string& title,
                                                          const base::Value& leftItems,
                                                          const base::Value& rightItems);
    explicit KNNNearByFilterToolbar(const gfx::Rect& frame) : KNNNearByToolbarBase(frame) {}
    ~KNNNearByFilterToolbar() override;

    void setDelegate(std::weak_ptr<KCComboBoxListDelegate> delegate) { delegate_ = std::move(delegate); }
    // Closes both lists with their slide.
    void hideAllComboBox();
    // An index outside a list leaves that list's title as it is.
    void setSelectedItem(int32_t left, int32_t right);
    void setMaxHeight(double left, double right);

    void comboBoxList(KCComboBoxView& box, bool isOpend) override;
    void didSelectComboBoxWithItem(const KCComboBoxItemPtr& item) override;

    const std::shared_ptr<KCComboBoxView>& leftComboBox();
    const std::shared_ptr<KCComboBoxView>& rightComboBox();

private:
    std::weak_ptr<KCComboBoxListDelegate> delegate_;
    std::shared_ptr<KCComboBoxView> leftComboBox_;
    std::shared_ptr<KCComboBoxView> rightComboBox_;
};

class KNNNearBySelectedToolbarDelegate {
public:
    virtual ~KNNNearBySelectedToolbarDelegate() = default;
    // The chosen entry's "itemInfo", null when it has none.
    virtual void toolbarClicked(const base::Value& itemInfo) = 0;
};

class KNNNearBySelectedToolbar final : public KNNNearByToolbarBase {
public:
    static constexpr int kButtonTagBase = 1989;

    static std::shared_ptr<KNNNearBySelectedToolbar> create(const gfx::Rect& frame, const std::string& title,
                                                            const base::Value& items);
    explicit KNNNearBySelectedToolbar(const gfx::Rect& frame) : KNNNearByToolbarBase(frame) {}

    void setDelegate(std::weak_ptr<KNNNearBySelectedToolbarDelegate> delegate) { delegate_ = std::move(delegate); }
    // Marks that button; none marked when there is no such button.
    void changeSelectedButton(int32_t index);
    void buttonClicked(ui::Button& button);

    const base::Array& items() const { return items_; }
    int32_t selectedButton() const { return selectedButton_; }
    std::shared_ptr<ui::Button> buttonAt(int32_t index);

private:
    void addItems();
    void markButton(int32_t index, bool selected);

    std::weak_ptr<KNNNearBySelectedToolbarDelegate> delegate_;
    base::Array items_;
    int32_t selectedButton_ = -1;
};
