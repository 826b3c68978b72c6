/*
 * Converts template records to and from stored dictionaries and keeps one decoded list in memory.
 * storedList() decodes when the stored value differs from the one the cache was built from, or
 * when the cached list is empty; otherwise it returns the same shared records, so a status changed
 * by one caller is seen by the others. saveList() encodes and stores a list, then makes it the
 * cached one. The mutex guards the cache, not the fields of the records handed out.
 */
#include "KNClasses/Chat/Background/KNChatBackgroundImageItem.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageEncoder.h"

#include <map>
#include <mutex>

namespace {

// The records the screens work on, per stored list: a status change shows at once in every screen, and
// reaches the defaults only when the list is saved.
struct ChatBackgroundListCache {
    std::mutex mutex;
    // The stored value that the list was decoded from, compared on each read to notice that the
    // defaults have changed.
    base::Value source;
    KNChatBackgroundImageItem::List list;
};

ChatBackgroundListCache& chatBackgroundListCache() {
    static base::NoDestructor<ChatBackgroundListCache> cache;
    static const base::ResetRegistry::Registration reset("KNChatBackgroundImageItem list cache", [] {
        std::lock_guard lock(cache->mutex);
        cache->source = base::Value();
        cache->list = {};
    });
    return *cache;
}

} // namespace

base::Value KNChatBackgroundImageItem::encoded() const {
    base::Dictionary record{{"status", base::Value(static_cast<int64_t>(status))},
                            {"miniImageKey", base::Value(miniImageKey)},
                            {"imageKey", base::Value(imageKey)}};
    if (image) {
        // If encoding fails, "image" is left out and the rest of the record is still written.
        if (auto png = gfx::ImageEncoder::png(*image)) {
            record.set("image", base::Value(base::Bytes(png->begin(), png->end())));
        }
    }
    return base::Value(std::move(record));
}

std::shared_ptr<KNChatBackgroundImageItem> KNChatBackgroundImageItem::decoded(const base::Value& record) {
    if (!record.isDictionary()) {
        return nullptr;
    }
    auto item = std::make_shared<KNChatBackgroundImageItem>();
    // A missing or mistyped field falls back to a default instead of rejecting the record: the
    // status becomes 2, not downloaded, and the keys become empty.
    item->status = static_cast<int32_t>(record.find("status").asInt64().value_or(kNotDownloaded));
    item->miniImageKey = std::string(record.find("miniImageKey").asString().value_or(""));
    item->imageKey = std::string(record.find("imageKey").asString().value_or(""));
    if (const base::Bytes& bytes = record.find("image").asBytes(); !bytes.empty()) {
        item->image = gfx::ImageDecoder::decode(bytes);
    }
    return item;
}

KNChatBackgroundImageItem::List KNChatBackgroundImageItem::storedList() {
    const base::Value stored = KCDataPersistenceAssistant::getChatBackgroundImageList();
    auto& cache = chatBackgroundListCache();
    std::lock_guard lock(cache.mutex);
    // While the stored value is unchanged, the cached records survive with their unsaved statuses.
    // A different stored value replaces the records, and those statuses go with them.
    if (stored != cache.source || cache.list.empty()) {
        cache.source = stored;
        cache.list.clear();
        for (const base::Value& record : stored.asArray()) {
            // Entries that are not dictionaries are skipped, so the list can be shorter than the
            // stored array.
            if (auto item = decoded(record)) {
                cache.list.push_back(std::move(item));
            }
        }
    }
    return cache.list;
}

void KNChatBackgroundImageItem::saveList(const List& list) {
    base::Array records;
    // Entries are dereferenced without a check, so the list must hold no null pointers.
    for (const auto& item : list) {
        records.push_back(item->encoded());
    }
    const base::Value value(std::move(records));
    KCDataPersistenceAssistant::saveChatBackgroundImageList(value);
    auto& cache = chatBackgroundListCache();
    std::lock_guard lock(cache.mutex);
    // Read back instead of reusing the value above, so the next storedList() compares like with
    // like and keeps these records.
    cache.source = KCDataPersistenceAssistant::getChatBackgroundImageList();
    cache.list = list;
}

KNChatBackgroundImageItem::List KNChatBackgroundImageItem::defaultList() {
    List list;
    // The addresses are the same, but each entry is its own object because each carries its own
    // status.
    for (int i = 0; i < kDefaultCount; ++i) {
        auto item = std::make_shared<KNChatBackgroundImageItem>();
        item->miniImageKey = std::string(kDefaultTemplateUrl);
        item->imageKey = std::string(kDefaultTemplateUrl);
        list.push_back(std::move(item));
    }
    return list;
}
