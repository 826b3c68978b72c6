#pragma once
// The strip of selected photos under a multi-photo editor: a row of square thumbnails that scrolls sideways,
// ended by the add button, which hides once the strip holds its maximum. A tap on a thumbnail or on the add
// button goes to the select block.
//
// Main thread only.

#include "KNClasses/Shell/Screens/KNView.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class KNImagePickerMultiSelectItem {
public:
    explicit KNImagePickerMultiSelectItem(gfx::ImagePtr preview) : previewImage(std::move(preview)) {}
    gfx::ImagePtr previewImage;
    // The asset it stands for.
    base::Value userInfo;
};

class KNImagePickerMultiSelectView : public KNView {
public:
    static constexpr double kItemSide = 65;
    static constexpr double kItemGap = 10;
    // index of the tapped item; isAdd for the add button (index then the count).
    using SelectBlock = std::function<void(size_t index, bool isAdd)>;

    explicit KNImagePickerMultiSelectView(const gfx::Rect& frame = {});

    void setMaxItemsCount(size_t count) { maxItemsCount_ = count; }
    void setSelectBlock(SelectBlock block) { selectBlock_ = std::move(block); }
    void deleteAllItem();
    void addItem(KNImagePickerMultiSelectItem item);
    const std::vector<KNImagePickerMultiSelectItem>& items() const { return items_; }
    void setNeedSrollToEnd(bool value) { needScrollToEnd_ = value; }
    void makeItemVisibleAtIndex(size_t index);
    // The views in the row: one button per item, then the add button.
    const std::vector<std::shared_ptr<ui::Button>>& itemButtons() const { return itemButtons_; }
    const std::shared_ptr<ui::Button>& addButton() const { return addButton_; }

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    void tapped(size_t index, bool isAdd);

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Button> addButton_;
    std::vector<std::shared_ptr<ui::Button>> itemButtons_;
    std::vector<KNImagePickerMultiSelectItem> items_;
    SelectBlock selectBlock_;
    size_t maxItemsCount_ = 9;
    bool needScrollToEnd_ = false;
};
