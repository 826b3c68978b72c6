#pragma once
// Loads a list of pictures into the cache a few at a time (3 by default, low priority), so that screens
// about to appear find them there. Progress goes to the console only.
//
// Main thread. Not for: pictures a screen shows now (PicwellManager).

#include "core/Picwell/PicwellManager.h"
#include "platform/base/SequenceChecker.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PicwellPrefetcher : public PicwellManagerDelegate, public std::enable_shared_from_this<PicwellPrefetcher> {
public:
    static std::shared_ptr<PicwellPrefetcher> sharedImagePrefetcher();
    // For tests: the shared one stops and is forgotten.
    static void resetForTesting();
    PicwellPrefetcher() = default;

    // Cancels a running prefetch and starts this one.
    void prefetchURLs(std::vector<std::string> urls);
    void cancelPrefetching();
    void startPrefetchingAtIndex(size_t index, PicwellManager& manager);

    const std::vector<std::string>& prefetchURLs() const { return prefetchURLs_; }
    size_t maxConcurrentDownloads() const { return maxConcurrentDownloads_; }
    void setMaxConcurrentDownloads(size_t count) { maxConcurrentDownloads_ = count; }
    PicwellOptions options() const { return options_; }
    void setOptions(PicwellOptions options) { options_ = options; }
    size_t requestedCount() const { return requestedCount_; }
    size_t finishedCount() const { return finishedCount_; }
    size_t skippedCount() const { return skippedCount_; }

    void webImageManagerDidFinishWithImage(PicwellManager& manager, const gfx::ImagePtr& image) override;
    void webImageManagerDidFailWithError(PicwellManager& manager, const std::optional<net::Error>& error) override;

private:
    void answered(PicwellManager& manager, bool failed);

    std::vector<std::string> prefetchURLs_;
    size_t maxConcurrentDownloads_ = 3;
    PicwellOptions options_ = PicwellLowPriority;
    size_t requestedCount_ = 0;
    size_t finishedCount_ = 0;
    size_t skippedCount_ = 0;
    double startedTime_ = 0;
    base::SequenceChecker sequence_;
};
