/*
 * Refreshes the server's watermark list in the background and serves it from an archive file. A
 * fetch goes from a global queue, where the file's date is looked at, to the main queue, where the
 * request is sent; the reply becomes items, their pictures are downloaded as a batch, and the
 * batch's answer writes the file. networking_ is claimed before the request and released by the
 * error handler or by persistenceAdWatermarkItems. Readers use the file and not adWatermarkItems_,
 * so they don't see a refresh that is still half done.
 */
#include "KNClasses/Floors/ImageEditing/KNAdWatermarkManager.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/Clock.h"
#include "platform/base/Date.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/SharedInstance.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// Hands a downloaded picture to its item.
class KNAdWatermarkReceiver : public PicwellManagerDelegate {
public:
    // Shares the item with adWatermarkItems_, so a picture stored here shows up in the list that
    // is written later.
    explicit KNAdWatermarkReceiver(std::shared_ptr<KNAdWatermarkItem> item) : item_(std::move(item)) {}
    void webImageManagerDidFinishWithImage(PicwellManager&, const gfx::ImagePtr& image) override {
        item_->webImageManagerDidFinishWithImage(image);
    }

private:
    std::shared_ptr<KNAdWatermarkItem> item_;
};

// The file's date stands for the moment of the refresh on the client's clock.
void stampFile(const std::filesystem::path& file, double seconds) {
    const auto moment = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
    // A failure to set the date is dropped; the file then keeps the date the system gave it when
    // it was written.
    std::error_code ignored;
    std::filesystem::last_write_time(file, std::chrono::file_clock::from_sys(moment), ignored);
}

// Gives nothing when the date can't be read, as with a file that does not exist;
// isFetchAdWatermarkItemsNeeded takes that as a refresh being due.
std::optional<double> fileDate(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    const auto moment = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration<double>(moment.time_since_epoch()).count();
}

bool usablePictureUrl(std::string_view url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

} // namespace

std::shared_ptr<KNAdWatermarkManager> KNAdWatermarkManager::sharedManager() {
    return base::SharedInstance<KNAdWatermarkManager>::get([] {
        auto manager = std::make_shared<KNAdWatermarkManager>();
        // Set before the manager is handed out, because takeReply uses it without a null check.
        manager->batchImageManager_ = KVBatchImageManager::create();
        return manager;
    });
}

void KNAdWatermarkManager::resetForTesting() {
    base::SharedInstance<KNAdWatermarkManager>::take();
}

std::filesystem::path KNAdWatermarkManager::cacheFile() {
    return KCMainUser::documentPath() / "watermark" / "watermark";
}

void KNAdWatermarkManager::fetchAdWatermarkItems() {
    // The strong pointer keeps the manager alive until the queued check has run.
    const auto self = shared_from_this();
    base::DispatchQueue::global().async([self] { self->fetchAdWatermarkItemsAsync(); });
}

bool KNAdWatermarkManager::isFetchAdWatermarkItemsNeeded() const {
    if (networking_) {
        return false;
    }
    const auto written = fileDate(cacheFile());
    if (!written) {
        return true;
    }
    // Calendar days are compared, not elapsed hours: a file written at 23:59 is due again two
    // minutes later, one written at 00:01 not until the next midnight.
    const auto then = base::Date(*written).components();
    const auto now = base::Date(base::Clock::currentNow()).components();
    return then.year != now.year || then.month != now.month || then.day != now.day;
}

void KNAdWatermarkManager::fetchAdWatermarkItemsAsync() {
    if (!isFetchAdWatermarkItemsNeeded()) {
        return;
    }
    // One refresh at a time, whichever thread asks.
    bool idle = false;
    // Two threads can both pass the check above before either sets the flag; the exchange lets one
    // through and turns the other away.
    if (!networking_.compare_exchange_strong(idle, true)) {
        return;
    }
    const auto self = shared_from_this();
    base::mainQueue().async([self] { self->sendRequest(); });
}

void KNAdWatermarkManager::sendRequest() {
    request_ = KCBaseRequest::create();
    request_->setAutoShowError(false);
    // The manager owns the request and the request holds these handlers, so a strong pointer here
    // would keep both alive in a cycle.
    const std::weak_ptr<KNAdWatermarkManager> weak = shared_from_this();
    request_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto self = weak.lock()) {
            self->takeReply(reply);
        }
    });
    request_->setOnError([weak](const KCError&) {
        if (const auto self = weak.lock()) {
            // Nothing is written on an error, so the file keeps its old date and a later fetch on
            // the same day may ask again.
            self->networking_ = false;
        }
    });
    base::Dictionary params{{"adzone_id", base::Value(kAdzoneId)}};
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    request_->sendQuery(params, kMethod);
}

void KNAdWatermarkManager::takeReply(const base::Value& reply) {
    Items items;
    std::vector<std::string> urls;
    // A count of 0, or none at all, means an empty list, whatever watermark_list holds.
    const auto count = reply.find("count").asInt64().value_or(0);
    if (count != 0) {
        for (const base::Value& entry : reply.find("watermark_list").asArray()) {
            if (!entry.isDictionary()) {
                continue;
            }
            auto item = KNAdWatermarkItem::initWithDictionary(entry);
            // An entry without a picture to fetch would become an empty page.
            if (!usablePictureUrl(item->imageUrl)) {
                continue;
            }
            // urls and items grow together, so position i in both is the same watermark; the
            // receivers built below rely on that order.
            urls.push_back(item->imageUrl);
            items.push_back(std::move(item));
        }
    }
    {
        std::lock_guard lock(itemsMutex_);
        // Copies the pointers, not the items: the pictures that arrive later land in the objects
        // this list holds.
        adWatermarkItems_ = items;
    }
    // With nothing to download no batch would answer, so the empty list is written at once. That
    // also dates the file, and the server is not asked again that day.
    if (items.empty()) {
        persistenceAdWatermarkItems();
        return;
    }
    receivers_.clear();
    for (const auto& item : items) {
        receivers_.push_back(std::make_shared<KNAdWatermarkReceiver>(item));
    }
    batchImageManager_->setBatchDelegate(weak_from_this());
    batchImageManager_->downloadWithURLs(urls, receivers_);
}

void KNAdWatermarkManager::loadAllImage() {
    sequence_.check();
    // The batch has answered, so the receivers and their hold on the items can go.
    receivers_.clear();
    persistenceAdWatermarkItems();
}

void KNAdWatermarkManager::persistenceAdWatermarkItems() {
    const std::filesystem::path file = cacheFile();
    if (!base::FileManager::createDirectories(file.parent_path())) {
        // The flag has to be released on this path too, or no further refresh could start while
        // this manager lives.
        networking_ = false;
        return;
    }
    base::Array encoded;
    {
        std::lock_guard lock(itemsMutex_);
        // A picture that did not come leaves no page.
        std::erase_if(adWatermarkItems_, [](const auto& item) { return !item->watermarkImage; });
        // Stable, so items with the same index stay in the server's order: indexes 2, 0, 2 become
        // 0, 2, 2 with the earlier 2 still first.
        std::stable_sort(adWatermarkItems_.begin(), adWatermarkItems_.end(),
                         [](const auto& a, const auto& b) { return a->index < b->index; });
        for (const auto& item : adWatermarkItems_) {
            encoded.push_back(base::KeyedArchiver::encodedValue(*item));
        }
    }
    // The date is set after a successful write alone; a failed one must not make the day count as
    // refreshed.
    if (base::KeyedArchiver::archiveRootObject(base::Value(std::move(encoded)), file)) {
        stampFile(file, base::Clock::currentNow());
    }
    // Released last, once the file has its new date. Released earlier, another thread could see no
    // refresh running and the old date, and start a second one.
    networking_ = false;
}

std::optional<KNAdWatermarkManager::Items> KNAdWatermarkManager::getCachedAdWatermarkItems() const {
    const std::filesystem::path file = cacheFile();
    // No file gives nullopt, while a file without a readable array gives an empty list, so callers
    // can tell the two apart.
    if (!base::FileManager::fileExists(file)) {
        return std::nullopt;
    }
    Items items;
    const auto root = base::KeyedUnarchiver::unarchiveValueWithFile(file);
    if (root && root->isArray()) {
        for (const base::Value& encoded : root->asArray()) {
            if (auto item = KNAdWatermarkItem::decoded(encoded)) {
                items.push_back(std::move(item));
            }
        }
    }
    return filterValidWatermarkItems(items);
}

KNAdWatermarkManager::Items KNAdWatermarkManager::filterValidWatermarkItems(const Items& items) {
    const double now = base::Clock::currentNow();
    Items valid;
    std::copy_if(items.begin(), items.end(), std::back_inserter(valid),
                 [now](const auto& item) { return item && item->validDate - now > -kValidAfterEndDay; });
    return valid;
}
