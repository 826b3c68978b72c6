/*
 * Works through a list of URLs by keeping a few requests open at the image manager. A first batch
 * goes out up to the limit; after that an answer, picture or failure, opens the next URL, and the
 * last answer logs a summary. The counters carry the state between answers. The object must be
 * owned by a shared_ptr, because it passes itself on as the delegate.
 */
#include "core/Picwell/PicwellPrefetcher.h"

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/SharedInstance.h"

#include <cstdio>

std::shared_ptr<PicwellPrefetcher> PicwellPrefetcher::sharedImagePrefetcher() {
    return base::SharedInstance<PicwellPrefetcher>::get([] { return std::make_shared<PicwellPrefetcher>(); });
}

void PicwellPrefetcher::resetForTesting() {
    if (const auto old = base::SharedInstance<PicwellPrefetcher>::take()) {
        old->cancelPrefetching();
    }
}

void PicwellPrefetcher::prefetchURLs(std::vector<std::string> urls) {
    sequence_.check();
    base::assertMainThread();
    cancelPrefetching();
    startedTime_ = base::Clock::currentNow();
    prefetchURLs_ = std::move(urls);
    auto manager = PicwellManager::sharedManager();
    for (size_t index = 0; index < maxConcurrentDownloads_ && requestedCount_ < prefetchURLs_.size(); ++index) {
        startPrefetchingAtIndex(index, *manager);
    }
}

void PicwellPrefetcher::cancelPrefetching() {
    sequence_.check();
    base::assertMainThread();
    prefetchURLs_.clear();
    requestedCount_ = 0;
    finishedCount_ = 0;
    skippedCount_ = 0;
    PicwellManager::sharedManager()->cancelForDelegate(shared_from_this());
}

void PicwellPrefetcher::startPrefetchingAtIndex(size_t index, PicwellManager& manager) {
    sequence_.check();
    if (index >= prefetchURLs_.size()) {
        return;
    }
    // Counted before the request: a memory hit answers inside downloadWithURL, and answered()
    // already takes this count as the next index.
    ++requestedCount_;
    manager.downloadWithURL(prefetchURLs_[index], shared_from_this(), options_);
}

// Overrides one finish operation only, since the manager calls each overridden one and a second
// would count the picture twice.
void PicwellPrefetcher::webImageManagerDidFinishWithImage(PicwellManager& manager, const gfx::ImagePtr&) {
    sequence_.check();
    answered(manager, false);
}

void PicwellPrefetcher::webImageManagerDidFailWithError(PicwellManager& manager, const std::optional<net::Error>&) {
    sequence_.check();
    answered(manager, true);
}

void PicwellPrefetcher::answered(PicwellManager& manager, bool failed) {
    sequence_.check();
    base::assertMainThread();
    ++finishedCount_;
    if (failed) {
        ++skippedCount_;
    }
    char line[128];
    std::snprintf(line, sizeof line, failed ? "Prefetched %zu out of %zu (Failed)" : "Prefetched %zu out of %zu",
                  finishedCount_, prefetchURLs_.size());
    base::log(base::LogLevel::Info, line);
    // With 5 URLs, a limit of 3 and answers arriving later, the first answer sees 5 > 3 and
    // requests index 3, the second index 4. The third and fourth start nothing, and the fifth
    // finds 5 == 5 and logs the summary.
    if (prefetchURLs_.size() > requestedCount_) {
        startPrefetchingAtIndex(requestedCount_, manager);
    } else if (finishedCount_ == requestedCount_) {
        std::snprintf(line, sizeof line, "Finished prefetching (%zu successful, %zu skipped, timeElasped %.2f)",
                      prefetchURLs_.size() - skippedCount_, skippedCount_, base::Clock::currentNow() - startedTime_);
        base::log(base::LogLevel::Info, line);
    }
}
