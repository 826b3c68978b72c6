/*
 * Turns one entry of the server's watermark list into an item and carries that item in and out of
 * keyed archives. Values from the server pass through knAdNumber and knAdText, which accept
 * numbers and texts alike, so a badly typed field falls back to 0 or an empty string instead of
 * failing the entry. The archive keys written by encodeWithCoder and read by knAdDecode must stay
 * the same on both sides.
 */
#include "KNClasses/Floors/ImageEditing/KNAdWatermarkItem.h"

#include "platform/base/Date.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"

#include <charconv>
#include <limits>

namespace {

// The whole text has to be a number: "12" gives 12, while "12a", " 12", an empty text or one too
// large for 64 bits gives 0.
int64_t knAdNumber(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return *number;
    }
    const auto text = value.asString().value_or("");
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    return error == std::errc() && end == text.data() + text.size() ? parsed : 0;
}

std::string knAdText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return value.isInt64() ? std::to_string(*value.asInt64()) : std::string();
}

std::shared_ptr<base::Archivable> knAdDecode(base::KeyedUnarchiver& coder) {
    auto item = std::make_shared<KNAdWatermarkItem>();
    item->index = static_cast<uint32_t>(coder.decodeInt64ForKey("index"));
    item->type = static_cast<int32_t>(coder.decodeInt64ForKey("type"));
    item->imageUrl = coder.decodeStringForKey("imageUrl").value_or("");
    item->validDate = coder.decodeDoubleForKey("validDate");
    item->pageId = coder.decodeStringForKey("pageId").value_or("");
    item->pageName = coder.decodeStringForKey("pageName").value_or("");
    // A missing or empty picture leaves watermarkImage null, matching encodeWithCoder, which
    // writes no picture key for an item without one.
    if (const auto png = coder.decodeBytesForKey("watermarkImage"); png && !png->empty()) {
        item->watermarkImage = gfx::ImageDecoder::decode(*png);
    }
    return item;
}

// Registered during static initialisation, under the same name that archiveClassName returns, so
// that decodeObject can find knAdDecode.
const base::ArchiveRegistration kAdWatermarkRegistration(std::string(KNAdWatermarkItem::kClassName), knAdDecode);

} // namespace

std::shared_ptr<KNAdWatermarkItem> KNAdWatermarkItem::initWithDictionary(const base::Value& entry) {
    auto item = std::make_shared<KNAdWatermarkItem>();
    const int64_t place = knAdNumber(entry.find("location_key"));
    // The range is checked before the cast, so nothing wraps: 3 gives index 2, while 0, a negative
    // number or one above 4294967295 gives 0, the same index as place 1.
    item->index = place > 0 && place <= int64_t{std::numeric_limits<uint32_t>::max()} ? uint32_t(place - 1) : 0;
    const int64_t type = knAdNumber(entry.find("watermark_type"));
    item->type =
        type >= std::numeric_limits<int32_t>::min() && type <= std::numeric_limits<int32_t>::max() ? int32_t(type) : 0;
    item->imageUrl = knAdText(entry.find("pic_url"));
    const std::string end = knAdText(entry.find("endtime"));
    if (end.size() == 8) {
        if (const auto day = base::Date::parse(end, "yyyyMMdd")) {
            item->validDate = day->timeIntervalSince1970();
        }
    }
    item->pageId = knAdText(entry.find("page_id"));
    item->pageName = knAdText(entry.find("page_name"));
    return item;
}

std::shared_ptr<KNAdWatermarkItem> KNAdWatermarkItem::decoded(const base::Value& encoded) {
    // The cast gives nullptr when the archive holds an object of another class.
    return std::dynamic_pointer_cast<KNAdWatermarkItem>(base::KeyedUnarchiver::decodeObject(encoded));
}

void KNAdWatermarkItem::encodeWithCoder(base::KeyedArchiver& coder) const {
    coder.encodeInt64(index, "index");
    coder.encodeInt64(type, "type");
    coder.encodeString(imageUrl, "imageUrl");
    coder.encodeDouble(validDate, "validDate");
    if (watermarkImage) {
        if (const auto png = gfx::ImageEncoder::png(*watermarkImage)) {
            coder.encodeBytes(base::Bytes(png->begin(), png->end()), "watermarkImage");
        }
    }
    coder.encodeString(pageId, "pageId");
    coder.encodeString(pageName, "pageName");
}
