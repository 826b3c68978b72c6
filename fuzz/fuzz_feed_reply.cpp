// Arbitrary bytes as a "feed/get" reply, turned into feed items for the news feed cell, then laid out again
// for the header cell. Besides crashes, it stops on broken promises: an item of a negative type, a text shown
// to members that reads "<null>" or is not UTF-8, and a laid-out text whose frame is not finite.
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"

#include "KLBaseLibs/KLBundle.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/gfx/FontRegistry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool promise) {
    if (!promise)
        std::abort();
}

void checkShown(const std::string& text) {
    check(text.find("<null>") == std::string::npos);
    check(base::text::isValidUtf8(text));
}

void checkText(const std::shared_ptr<KNNCustomRichText>& text) {
    if (!text)
        return;
    const gfx::Rect frame = text->frame();
    check(std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width()) &&
          std::isfinite(frame.height()));
    checkShown(text->richText());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        gfx::FontRegistry::setFixedFaceEverywhere(true);
        KLBundle::setResourcePath("resources");
        KCResManager::sharedInstance();
        return true;
    }();
    (void)ready;
    const auto reply = base::Json::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!reply)
        return 0;
    for (const auto& item : KNNNewsFeedItemFactory::itemsWithFeeds((*reply)["feed_list"], 2)) {
        check(item->type() >= 0);
        checkShown(item->userName());
        checkShown(item->headUrl());
        if (const auto simple = std::dynamic_pointer_cast<KNNSimpleFeedItem>(item)) {
            checkText(simple->content());
            checkShown(simple->action());
            for (const auto& comment : simple->comments().value_or(KNNNewsFeedItemBase::Comments{})) {
                checkText(comment->content());
            }
        }
        item->relayoutWithCellType(3);
        if (const auto simple = std::dynamic_pointer_cast<KNNSimpleFeedItem>(item)) {
            checkText(simple->content());
        }
    }
    return 0;
}
