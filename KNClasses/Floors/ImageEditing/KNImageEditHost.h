#pragma once
// What the image editor's parts (its pages, the filter strip, the watermark and crop screens, the people tags)
// may ask of the editor that holds them: its photos and their edit records, the page shown and its views. The
// editor owns every part, so a part keeps the host by reference; callbacks that outlive a call hold the part
// weakly, and work on other threads holds records and copies, never a part.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNBaseViewController;
class KNImageEditPages;
class KNImageEditFilterStrip;
class KNImagePickerToolBar;

class KNImageEditHost {
public:
    virtual ~KNImageEditHost() = default;

    virtual KNBaseViewController& screen() = 0;
    virtual bool isHeadMode() const = 0;
    // No watermark on a head photo.
    virtual bool isSurportWatermark() const = 0;

    // The photos and their edit records.
    virtual size_t numberOfPhotos() const = 0;
    virtual uint32_t currentPageIndex() const = 0;
    virtual uint32_t limitPageIndex(int64_t index) const = 0;
    virtual std::optional<base::Value> assetOfPageIndex(uint32_t index) const = 0;
    // The page's record when one is made already.
    virtual std::shared_ptr<KNFilterEffectRecord> existingRecordAtPageIndex(uint32_t index) const = 0;
    // The page's record, made when there is none.
    virtual std::shared_ptr<KNFilterEffectRecord> effectRecordFromCachDictionaryAtPageIndex(uint32_t index) = 0;

    // The editor's views and parts.
    virtual const std::shared_ptr<ui::ScrollView>& pageScrollView() const = 0;
    virtual const std::shared_ptr<KNImagePickerToolBar>& toolBar() const = 0;
    virtual std::shared_ptr<ui::Button> waterMarkButton() const = 0;
    virtual std::shared_ptr<ui::Button> filterButton() const = 0;
    virtual KNImageEditPages& pages() = 0;
    virtual KNImageEditFilterStrip& filterStrip() = 0;
    virtual void setWaterMarkButtonSelectOrNot() = 0;
    // The filter strip goes up, or down when it shows.
    virtual void showFilterListView() = 0;
    virtual void onClickWaterMarkButton() = 0;
    // The page's buttons fade while the watermark editor shows.
    virtual void resetViewAlphaForWatermarkEdit(double alpha) = 0;
};
