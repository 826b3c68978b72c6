#pragma once
// The image editor's filter strip under the pages: one preview cell per effect, the unfiltered photo first,
// the previews rendered once per client version for every member. Choosing an effect draws it over the page's
// sharp picture on a worker, turned as the page is, keeps it in the page's record with the watermarked copy
// and the publisher's thumbnail, and shows it.
//
// Main thread only; effects are drawn on workers under each record's lock.

#include "KNClasses/Floors/Components/Widgets/KNHorTableView.h"
#include "KNClasses/Floors/Components/Widgets/KNHorTableViewDelegate.h"
#include "KNClasses/Floors/ImageEditing/KNFilter.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KNImageEditHost;

class KNImageEditFilterStrip final : public KNHorTableViewDelegate,
                                     public std::enable_shared_from_this<KNImageEditFilterStrip> {
public:
    static constexpr double kHorTableViewHeight = 98;
    static constexpr double kFilterCellWidth = 67;
    static constexpr double kStripSlideDuration = 0.35;
    static constexpr std::string_view kFilterSampleImage = "imagepicker_editor_thumbnail_original";
    static constexpr std::string_view kProcessingText = "正处理...";

    explicit KNImageEditFilterStrip(KNImageEditHost& host) : host_(host) {}

    static std::filesystem::path documentForFilterImagePersist();
    std::filesystem::path filterImagePersistPathFilterIndex(size_t index) const;
    static double maxHeightForGPUFilterProcess();
    KNFilter& filter() const { return *filter_; }
    const base::DispatchQueue& previewQueue() const { return previewQueue_; }

    // The strip, under the tool bar.
    void build();
    void unload();
    // Queued preview runs that have not started are dropped.
    void cancelPreviews() { ++*previewRequest_; }
    const std::shared_ptr<ui::ImageView>& background() const { return background_; }
    const std::shared_ptr<KNHorTableView>& tableView() const { return tableView_; }
    bool isHorTableViewVisible() const;
    void pushUpHorTableView();
    void pullDownHorTableView();
    void showFilterListView();
    void loadingHorTableViewOriginPreview();
    void processSampleEffect();
    void transformCurrentImageToFilterImage(int32_t effect, uint32_t pageIndex);
    gfx::ImagePtr filteredImage(const gfx::ImagePtr& image, int32_t effect) {
        return filteredImageWith(*filter_, image, effect);
    }
    void resetFilterThumbnailImage(uint32_t pageIndex);
    void recordWaterMarkOverlayImageToDisk(uint32_t pageIndex);
    void showHudViewForView(const std::shared_ptr<ui::View>& view);
    void hideHudViewForView(const ui::View& view);

    // The filtered picture with the watermark drawn over all of it, written at once; nothing without one.
    static void composeWaterMark(KNFilterEffectRecord& record, const gfx::ImagePtr& overlay);
    // The caller holds the record's lock; `asset` is the page's, read on the main thread.
    static void resetThumbnailOfRecord(KNFilterEffectRecord& record, const std::optional<base::Value>& asset,
                                       KNFilter& filter);

    int numberOfCellInHorTableView(KNHorTableView& tableView) override;
    std::shared_ptr<ui::View> horTableViewCellForIndex(KNHorTableView& tableView, int index) override;
    void horTableViewDidSelectCellAtIndex(KNHorTableView& tableView, int index) override;
    double horTableViewWidthForIndexRow(KNHorTableView& tableView, int index) override;

private:
    static void innerProcessSampleEffect(const std::weak_ptr<KNImageEditFilterStrip>& weak, const gfx::ImagePtr& sample,
                                         const std::vector<std::filesystem::path>& files, KNFilter& filter);
    static gfx::ImagePtr filteredImageWith(KNFilter& filter, const gfx::ImagePtr& image, int32_t effect);

    KNImageEditHost& host_;
    std::shared_ptr<KNFilter> filter_ = std::make_shared<KNFilter>();
    base::DispatchQueue previewQueue_ = base::DispatchQueue::createSerial("filterpreview");
    // A newer request makes the queued preview runs void.
    std::shared_ptr<std::atomic<uint64_t>> previewRequest_ = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<KNHorTableView> tableView_;
    base::SequenceChecker sequence_;
};
