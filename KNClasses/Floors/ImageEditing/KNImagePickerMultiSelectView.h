#pragma once
// The strip of picked photos under the multi-photo publisher: rounded square thumbnails that scroll sideways,
// followed by the add button. The strip knows nothing of photos: each entry carries a preview and the caller's
// object, which decides equality, so no photo shows twice. A tap on a thumbnail or on the add button goes to the
// select block; the caller decides whether more may be added. Touches on the strip are off while a removed
// thumbnail shrinks away, until the strip has closed the gap.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KNImagePickerMultiSelectItem {
public:
    KNImagePickerMultiSelectItem() = default;
    explicit KNImagePickerMultiSelectItem(gfx::ImagePtr preview) : previewImage(std::move(preview)) {}
    // Equal user objects make equal entries.
    bool operator==(const KNImagePickerMultiSelectItem& other) const { return userInfo == other.userInfo; }

    gfx::ImagePtr previewImage;
    // The caller's object for the entry (the publisher's asset).
    base::Value userInfo;
    // A key of the caller's own; the strip does not read it.
    std::string uniqueString;
};

class KNImagePickerMultiSelectView : public KNView {
public:
    static constexpr double kThumbnailRatio = 0.647;
    static constexpr double kGap = 9.5;
    static constexpr double kAddSide = 54;
    static constexpr double kAddRightMargin = 11.5;
    static constexpr double kCornerRadius = 5;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr size_t kDefaultMaxItemsCount = 30;
    static constexpr int kFirstButtonTag = 1000;
    static constexpr size_t kNotFound = 0x7FFFFFFF;
    // A thumbnail's entry and no finish; the add button: no entry and finish.
    using SelectBlock = std::function<void(const KNImagePickerMultiSelectItem* item, bool finish)>;

    explicit KNImagePickerMultiSelectView(const gfx::Rect& frame = {});
    static std::shared_ptr<KNImagePickerMultiSelectView> initWithFrame(const gfx::Rect& frame,
                                                                       SelectBlock block = nullptr);

    size_t maxItemsCount() const { return maxItemsCount_; }
    void setMaxItemsCount(size_t count) { maxItemsCount_ = count; }
    void setSelectBlock(SelectBlock block) { selectBlock_ = std::move(block); }
    // Scroll to the end at each change of the content's size.
    bool needSrollToEnd() const { return needScrollToEnd_; }
    void setNeedSrollToEnd(bool value) { needScrollToEnd_ = value; }

    // Nothing when the strip is full or already shows an equal entry.
    void addItem(KNImagePickerMultiSelectItem item);
    // Nothing for an entry not shown or an index past the end.
    void deleteItem(const KNImagePickerMultiSelectItem& item);
    void deleteItemAtIndex(size_t index);
    void deleteAllItem();
    // kNotFound when no entry equals the item.
    size_t indexOfItem(const KNImagePickerMultiSelectItem& item) const;
    // Centres the thumbnail where the content allows; nothing past the last one.
    void makeItemVisibleAtIndex(size_t index);
    static int tagForItemButtonAtIndex(size_t index) { return kFirstButtonTag + static_cast<int>(index); }
    static size_t indexForItemButtonTag(int tag) { return static_cast<size_t>(tag - kFirstButtonTag); }

    const std::vector<KNImagePickerMultiSelectItem>& itemArray() const { return items_; }
    const std::vector<std::shared_ptr<ui::Button>>& buttonsArray() const { return buttons_; }
    const std::shared_ptr<ui::Button>& finishSelectButton() const { return addButton_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    // The side of a thumbnail: 0.647 of the strip's height.
    double itemSide() const;

    void changeSkinAction(KCResManager& manager) override;

private:
    double contentWidth() const;
    gfx::Rect frameForButtonAtIndex(size_t index) const;
    void adjustScrollViewContentOffset();
    void adjustFinishButtonFrame();
    void addSelectItemButtons();
    void layoutScrollView();
    void tappedButton(const ui::Button& button);

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Button> addButton_;
    std::vector<std::shared_ptr<ui::Button>> buttons_;
    std::vector<KNImagePickerMultiSelectItem> items_;
    SelectBlock selectBlock_;
    size_t maxItemsCount_ = kDefaultMaxItemsCount;
    bool needScrollToEnd_ = true;
};
