#pragma once
// One advert watermark the server offers for a while: a movable seal picture (type 1) or a whole advert layout
// (type 2), the page position it takes among the fixed templates, its picture, its last valid day and the
// public page it advertises. Made from an entry of the server's watermark list and kept in keyed archives.
//
// Any thread once made.

#include "platform/base/KeyedArchiver.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <string>

struct KNAdWatermarkItem : base::Archivable {
    static constexpr int32_t kTypeSeal = 1;
    static constexpr int32_t kTypeLayout = 2;
    static constexpr std::string_view kClassName = "KNAdWatermarkItem";

    // From an entry: `location_key` (1-based, 0 or missing gives place 0), `watermark_type`, `pic_url`,
    // `endtime` ("yyyyMMdd", the start of that day on the device; no date when it does not read), `page_id`
    // and `page_name`. Numbers may come as texts; other kinds read as missing.
    static std::shared_ptr<KNAdWatermarkItem> initWithDictionary(const base::Value& entry);
    // An archived item, nullptr when the value is none.
    static std::shared_ptr<KNAdWatermarkItem> decoded(const base::Value& encoded);

    std::string archiveClassName() const override { return std::string(kClassName); }
    // Keys "index", "type", "imageUrl", "validDate", "watermarkImage" (PNG), "pageId", "pageName".
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    // The downloaded picture.
    void webImageManagerDidFinishWithImage(gfx::ImagePtr image) { watermarkImage = std::move(image); }

    int32_t type = 0;
    // The server's place minus one.
    uint32_t index = 0;
    gfx::ImagePtr watermarkImage;
    // Seconds since 1970 of the last valid day; 0 when the server's day did not read.
    double validDate = 0;
    std::string imageUrl;
    std::string pageId;
    std::string pageName;
};
