// The advert watermarks come from the network ("ads/getWatermark") and from their archive: any JSON list gives
// items whose place, kind and texts survive the archive unchanged, and any stored archive reads as items or as
// nothing, never throwing or aborting.
#include "KNClasses/Floors/ImageEditing/KNAdWatermarkItem.h"

#include "platform/base/Json.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/ValueCodec.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const base::Value reply = base::Json::read(input).value_or(base::Value());
    const base::Value& list = reply.find("watermark_list");
    for (const base::Value& entry : list.asArray()) {
        const auto item = KNAdWatermarkItem::initWithDictionary(entry);
        if (!item)
            std::abort();
        const auto back = KNAdWatermarkItem::decoded(base::KeyedArchiver::encodedValue(*item));
        if (!back || back->index != item->index || back->type != item->type || back->imageUrl != item->imageUrl ||
            back->pageId != item->pageId || back->pageName != item->pageName || back->validDate != item->validDate)
            std::abort();
    }
    // The same bytes as a stored archive.
    if (const auto stored = base::ValueCodec::decode(input); stored && stored->isArray()) {
        for (const base::Value& encoded : stored->asArray())
            (void)KNAdWatermarkItem::decoded(encoded);
    }
    return 0;
}
