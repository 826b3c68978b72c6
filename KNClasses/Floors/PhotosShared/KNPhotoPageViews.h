#pragma once
// What the full-screen photo viewers share about their pages: the page view of a list position found in the
// pager by its tag (80000 + index), the queue of page views taken off screen (tag 0, without photo or
// picture) that new pages come from, the best picture of a photo the page cache already holds, and the texts
// of saving a picture into the phone's album.
//
// Main thread only.

#include "KNClasses/Floors/PhotosShared/KNScrollImageView.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNPhotoItem.h"

#include "platform/ui/ScrollView.h"
#include "platform/base/SequenceChecker.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNPhotoPageViews {
public:
    static constexpr int kPageTagBase = 80000;
    static constexpr std::string_view kSavingText = "正在保存照片";
    static constexpr std::string_view kSaveAccessText = "请在设置->隐私->照片中打开凯沃，以便保存到本地";
    static constexpr std::string_view kDiskFullText = "磁盘已满，请稍候重试。";
    static constexpr std::string_view kSaveFailedText = "保存失败，请稍候重试。";
    static constexpr std::string_view kSavedText = "成功保存到本地！";
    static constexpr int64_t kSavedCode = 40108;

    ~KNPhotoPageViews();

    // The pager's page view of the position; none when it is not there.
    static std::shared_ptr<KNScrollImageView> pageAt(ui::ScrollView* pager, size_t index);
    // The page cache's best picture of a photo: large, else main, else head; a file address is always at hand.
    static std::optional<std::string> cachedPictureURL(const KNPhotoItem& photo);
    // The text that ends a save with the photo library's answer (0 or its error code); the refused access has
    // an alert of its own and no text here.
    static std::string savedText(int error);

    // A page for the position, from the queue (reset) or new, told the delegate and tagged; the caller frames it.
    std::shared_ptr<KNScrollImageView> dequeue(size_t index, std::weak_ptr<KNScrollImageViewDelegate> delegate);
    // Off screen: tag 0, its photo unloaded, no picture, out of the pager, kept for the next page.
    void enqueue(const std::shared_ptr<KNScrollImageView>& page);
    const std::vector<std::shared_ptr<KNScrollImageView>>& queue() const { return queue_; }
    void clear() { queue_.clear(); }
    // The pager whose pages lose their delegate with the queue's when the viewer goes.
    void setPager(std::shared_ptr<ui::ScrollView> pager) { pager_ = std::move(pager); }

private:
    std::vector<std::shared_ptr<KNScrollImageView>> queue_;
    std::weak_ptr<ui::ScrollView> pager_;
    base::SequenceChecker sequence_;
};
