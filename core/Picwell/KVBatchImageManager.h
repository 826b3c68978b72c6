#pragma once
// A manager of its own for a batch of pictures, each for its own delegate, that tells a batch delegate once
// every picture has answered (found, downloaded or failed). It keeps no list of failed URLs, always stores to
// disk, and answers only the delegates' two- and three-argument operations, without blocks.
//
// Main thread. Not for: single pictures of screens (PicwellManager::sharedManager()).

#include "core/Picwell/PicwellManager.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string>
#include <vector>

class KVBatchImageManagerDelegate {
public:
    virtual ~KVBatchImageManagerDelegate() = default;
    virtual void loadAllImage() = 0;
};

class KVBatchImageManager : public PicwellManager {
public:
    static std::shared_ptr<KVBatchImageManager> create(std::shared_ptr<PWImageCache> cache = nullptr);
    explicit KVBatchImageManager(std::shared_ptr<PWImageCache> cache = nullptr) : PicwellManager(std::move(cache)) {}

    // Nothing unless both lists are non-empty and of one length: then asks for each URL with the delegate of
    // the same place.
    void downloadWithURLs(const std::vector<std::string>& urls, const std::vector<DelegatePtr>& delegates);

    int32_t totalNum() const { return totalNum_; }
    // 0 tells the batch delegate that everything has answered.
    void setTotalNum(int32_t count);
    void setBatchDelegate(std::weak_ptr<KVBatchImageManagerDelegate> delegate) { batchDelegate_ = std::move(delegate); }

    void imageCacheDidFindImage(PWImageCache& cache, const gfx::ImagePtr& image, const std::string& key,
                                const std::any& userInfo) override;
    void imageDownloaderDidFinishWithImage(PicwellDownloader& downloader, const gfx::ImagePtr& image) override;
    void imageDownloaderDidFailWithError(PicwellDownloader& downloader,
                                         const std::optional<net::Error>& error) override;

private:
    void answered() { setTotalNum(totalNum_ - 1); }

    int32_t totalNum_ = 0;
    std::weak_ptr<KVBatchImageManagerDelegate> batchDelegate_;
    base::SequenceChecker sequence_;
};
