// The multi-photo send pipeline of KNPublisherMultiPicsContainerView: a coordinator on its own serial queue
// starts one job per photo on the global queue, never more in flight than four per processor; each job renders
// its photo into its own slots; the coordinator then drops the photos whose upload file could not be written
// and hands the rest to the photo uploads on the main thread.

#include "KNClasses/Floors/Publisher/KNPublisherMultiPicsContainerView.h"

#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerCachManager.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"

#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageOps.h"
#include "platform/net/Reachability.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The picture jobs at once that a test allows (0: the machine's), and the most that ran together since.
struct KNMultiPicsJobs {
    std::atomic<int> limit{0};
    std::atomic<int> peak{0};
};

// The first call builds the shared counters and registers their reset together, so a reset puts
// both the limit and the peak back to 0. The lambda needs no capture because the counters are
// static.
KNMultiPicsJobs& knMultiPicsJobs() {
    static base::NoDestructor<KNMultiPicsJobs> jobs;
    static const base::ResetRegistry::Registration reset("KNPublisherMultiPicsSend jobs", [] {
        jobs->limit = 0;
        jobs->peak = 0;
    });
    return *jobs;
}

// A counting semaphore whose size is known only at run time.
class KNMultiPicsSemaphore {
public:
    // The count must start above zero: with 0 the first wait() would sleep until some signal()
    // came.
    explicit KNMultiPicsSemaphore(int count) : count_(count) {}
    void wait() {
        std::unique_lock lock(mutex_);
        // The predicate lets a caller through without sleeping while places are free, and sends it
        // back to sleep after a spurious wake.
        ready_.wait(lock, [this] { return count_ > 0; });
        --count_;
    }
    void signal() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        ready_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    int count_;
};

// What one send shares between its jobs: the inputs, read on the calling thread, and one slot per photo.
struct KNMultiPicsSend {
    // These inputs are filled before the coordinator starts and only read afterwards, so the jobs
    // share them without a lock.
    base::Array assets;
    base::Value records;
    std::filesystem::path folder;
    std::string caption;
    std::optional<std::string> albumId;
    std::optional<std::string> placeData;
    bool highQuality = false;

    // Each list is sized to the photo count before the first job, and job i writes only element i.
    // That is why no lock guards them; resizing one while jobs run would break this. An unset name
    // marks a photo whose upload file was not written.
    std::vector<std::optional<std::string>> names;
    std::vector<std::optional<std::string>> sizes;
    std::vector<std::optional<std::string>> filters;
    std::vector<base::Dictionary> exifs;
    std::vector<std::string> words;
    std::vector<std::string> logs;
    std::vector<base::Array> tags;

    std::atomic<int> prepared{0};
    std::atomic<bool> statusShown{false};
    std::atomic<int> inFlight{0};
    std::mutex groupMutex;
    std::condition_variable groupDone;
    // Jobs still to finish. It is set before the first job starts and lowered under groupMutex;
    // zero wakes the coordinator.
    size_t pending = 0;
};

// A null image and a failed encoding both come back as empty bytes, so callers need only test for
// emptiness.
base::Bytes knMultiPicsJpeg(const gfx::ImagePtr& image, double quality) {
    if (!image) {
        return {};
    }
    auto data = gfx::ImageEncoder::jpeg(*image, quality);
    return data ? std::move(*data) : base::Bytes();
}

// Picks the edited render or the library photo, writes the upload file and thumbnail, then fills
// the slots of photo i. It runs on a background thread beside the other jobs, so it may touch only
// its own slots and the atomics of the send.
void knMultiPicsPhotoJob(KNMultiPicsSend& send, size_t i) {
    const base::Value& asset = send.assets[i];
    const base::Value& recordValue =
        send.records.find(KNImageEditViewController::keyForFilterEffectRecordWithAsset(asset));
    std::optional<KNFilterEffectRecord> record;
    if (KNFilterEffectRecord::isRecord(recordValue)) {
        record = KNFilterEffectRecord::fromValue(recordValue);
    }
    const gfx::Size dimensions = ALAssetImage::dimensions(asset);
    const int limit = KNImageEditViewController::maxLengthFor(dimensions, send.highQuality);

    // The watermarked render wins over the filtered one, and the library photo is decoded only
    // when neither exists. The decode is given the limit; an edited render is brought down to it
    // further below.
    gfx::ImagePtr watermarked = record ? record->filterAddedWaterMarkImage() : nullptr;
    gfx::ImagePtr image = watermarked ? watermarked : (record ? record->filterImage() : nullptr);
    image = image ? gfx::ImageOps::upright(image) : ALAssetImage::fullSizeImage(asset, limit);
    if (record && !record->tagList.empty()) {
        send.tags[i] = record->tagList;
    }

    base::Dictionary metadata = KNPublisherMultiPicsContainerView::readPhotoInfoFromAsset(asset);
    // Tags do not count as an edit here: a record holding only tags still lets the original bytes
    // go out, and the tags travel in their own slot.
    const bool unedited = !record || (record->filterEffectIndex == 0 && !watermarked && record->imageOrientation == 0);
    const base::Bytes* raw = ALAssetImage::rawImageData(asset);
    base::Bytes upload;
    // The original bytes are sent untouched only if all of this holds. With a limit of 2000, for
    // example, a 3000 x 1500 photo fails the width test and is encoded again, even in high
    // quality.
    if (send.highQuality && unedited && dimensions.width <= limit && dimensions.height <= limit && raw &&
        !raw->empty()) {
        upload = *raw;
    } else if (image) {
        if (image->pixelWidth() > limit || image->pixelHeight() > limit) {
            image = gfx::ImageOps::upright(image, limit);
        }
        upload = knMultiPicsJpeg(image, send.highQuality ? 0.98 : KNImageEditViewController::imageCompressionQuality());
        // The pixels are upright now: the metadata must not turn them again.
        if (!metadata.empty()) {
            // The orientation can stand in two places, at the top level and inside {TIFF}, so both
            // are set to 1. Original bytes never reach this branch and keep the orientation they
            // came with.
            metadata.set("Orientation", base::Value(int64_t{1}));
            if (metadata.find("{TIFF}").isDictionary()) {
                base::Value tiff = metadata.find("{TIFF}");
                tiff.set("Orientation", int64_t{1});
                metadata.set("{TIFF}", std::move(tiff));
            }
        }
    }
    if (!metadata.empty()) {
        KNPublisherMultiPicsContainerView::writeExif(metadata);
        send.exifs[i] = std::move(metadata);
    }

    // One time is taken for both files, so the upload file and its thumbnail are written with the
    // same stamp.
    const double now = base::Clock::currentNow();
    const std::string fileName = KNImagePickerCachManager::fileNameOfAsset(asset);
    std::optional<std::string> stored;
    if (!upload.empty()) {
        stored = KNImagePickerCachManager::writeData(send.folder, upload, fileName, now);
    }
    gfx::ImagePtr thumbnail = record ? record->filterThumbnailImage() : nullptr;
    if (!thumbnail) {
        thumbnail = ALAssetImage::thumbnail(asset);
    }
    const base::Bytes thumbnailData = knMultiPicsJpeg(thumbnail, 1.0);
    // The thumbnail is optional: if it cannot be made or written, the photo is still sent.
    if (!thumbnailData.empty()) {
        (void)KNImagePickerCachManager::writeData(send.folder, thumbnailData,
                                                  "kFilterThumbnailImageNamePrefix" + fileName, now);
    }
    // Leaving the name unset is what makes the hand-over drop this photo, along with any metadata
    // or tags already in its slots.
    if (!stored) {
        return;
    }
    // The increment gives each job its own number, in order of completion and not of position in
    // the selection.
    const int prepared = ++send.prepared;
    send.filters[i] = std::to_string(record ? record->filterEffectIndex : 0);
    // This is the size of the bytes being uploaded, not of the original: 1572864 bytes read
    // "1.50M".
    send.sizes[i] = KNPublisherMultiPicsContainerView::formateDataLength(upload.size());
    send.names[i] = *stored;
    if (record && !record->waterMarkWords.empty()) {
        send.words[i] = record->waterMarkWords;
    }
    if (record && record->waterMarkState && !record->waterMarkTypeStringForLog.empty()) {
        send.logs[i] = record->waterMarkTypeStringForLog;
    }
    // The strip tells of the upload once the first photos are ready: the second of a larger send.
    const size_t total = send.assets.size();
    // With nine photos the second one written triggers the notice, with three the first does. If
    // only one of five can be written, no notice is posted from here. The exchange lets one job
    // alone post it, however many pass the threshold.
    if ((total > 3 && prepared >= 2) || (total <= 3 && prepared >= 1)) {
        if (!send.statusShown.exchange(true)) {
            base::mainQueue().async([] {
                KNPhotosUploadManager::sharedInstance()->postStatusToStatusBar(KNPhotosUploadManager::kStripSending);
            });
        }
    }
}

// Keeps the positions whose upload file was written, in order.
template <class T> void knMultiPicsCompact(std::vector<T>& list, const std::vector<bool>& keep) {
    // Every list must be passed the same flags, or the lists stop matching by index. With names a,
    // unset, c the flags are true, false, true, and each list keeps its first and third entries.
    std::vector<T> kept;
    for (size_t i = 0; i < list.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(list[i]));
        }
    }
    list = std::move(kept);
}

// Runs once all jobs have ended, so it can read and move the slots without a lock.
void knMultiPicsHandOver(std::shared_ptr<KNMultiPicsSend> send, base::Value mediaInfo,
                         std::function<void(int64_t)> done) {
    std::vector<bool> keep;
    // The flags are taken before any list is compacted, because compacting the names discards the
    // unset entries they come from.
    for (const auto& name : send->names) {
        keep.push_back(name.has_value());
    }
    knMultiPicsCompact(send->names, keep);
    knMultiPicsCompact(send->sizes, keep);
    knMultiPicsCompact(send->filters, keep);
    knMultiPicsCompact(send->exifs, keep);
    knMultiPicsCompact(send->words, keep);
    knMultiPicsCompact(send->logs, keep);
    knMultiPicsCompact(send->tags, keep);
    // The place goes with the first photo that is sent, whether or not that photo has metadata of its own.
    if (send->placeData && !send->exifs.empty()) {
        // The lists are already compacted, so if the first chosen photo failed, the place goes to
        // the next one that was written. The emptiness check is what makes front() valid.
        send->exifs.front().set("place_data", base::Value(*send->placeData));
    }

    base::mainQueue().async([send, mediaInfo = std::move(mediaInfo), done = std::move(done)] {
        std::vector<std::string> names;
        for (const auto& name : send->names) {
            // Names, sizes and filters are set together by a job that succeeded, so after
            // compaction each of them holds a value and can be dereferenced.
            names.push_back(*name);
        }
        const auto manager = KNPhotosUploadManager::sharedInstance();
        const int64_t queueId = manager->addPhotosToUpload(names, send->caption, send->albumId, send->exifs,
                                                           send->words, send->logs, send->tags);
        // The sizes and filters follow the order of the names given to the manager. When no queue
        // is found for the id, these details are skipped, but the clean-up and the callback still
        // run.
        if (const auto queue = manager->getQueueWithQueueId(queueId)) {
            for (const auto& size : send->sizes) {
                queue->allImageLengthArray.push_back(*size);
            }
            for (const auto& filter : send->filters) {
                queue->allFilterEffectArray.push_back(*filter);
            }
            queue->isHighQuality = send->highQuality ? "1" : "2";
            // Read at hand-over, not when the send was requested. Anything but Wi-Fi, including no
            // connection, gives "2".
            queue->networkState =
                net::Reachability::sharedInstance().currentReachabilityStatus() == net::NetworkStatus::ReachableViaWiFi
                    ? "1"
                    : "2";
        }
        // The edit files go only now, when no job can still need them. The whole selection is
        // passed, so files of photos that were dropped go too.
        KNPublisherMultiPicsContainerView::deleteDiskImageWithMediaInfo(mediaInfo);
        if (done) {
            done(queueId);
        }
    });
}

} // namespace

void KNPublisherMultiPicsContainerView::setJobLimitForTesting(int limit) {
    knMultiPicsJobs().limit = limit;
    // The peak starts again with each new limit, so a later reading covers only the jobs run
    // since.
    knMultiPicsJobs().peak = 0;
}

int KNPublisherMultiPicsContainerView::peakJobsInFlightForTesting() {
    return knMultiPicsJobs().peak.load();
}

// Copies what the jobs need out of the media information on the calling thread, then leaves the
// waiting to a queue of its own, so the caller is never blocked by rendering.
void KNPublisherMultiPicsContainerView::sendSelectImagesWithMediaInfo(const base::Value& mediaInfo,
                                                                      std::function<void(int64_t queueId)> done) {
    auto send = std::make_shared<KNMultiPicsSend>();
    const base::Value& assets = mediaInfo.find(kKNImagePickerControllerALAssets);
    send->assets = assets.asArray().toArray();
    send->records = mediaInfo.find(kKNImagePickerControllerFilterEffectDic);
    send->caption = std::string(mediaInfo.find(kKNMultiPicsCaption).asString().value_or(""));
    if (const auto album = mediaInfo.find(kKNMultiPicsAlbumId).asString()) {
        send->albumId = std::string(*album);
    }
    // An empty place counts as none, whereas an album id is taken as it stands, even when empty.
    if (const auto place = mediaInfo.find("place_data").asString(); place && !place->empty()) {
        send->placeData = std::string(*place);
    }
    send->highQuality = mediaInfo.find(kKNMultiPicsImageQuality).asBool().value_or(false);
    send->folder = KNImagePickerCachManager::cacheFolder();
    const size_t count = send->assets.size();
    send->names.resize(count);
    send->sizes.resize(count);
    send->filters.resize(count);
    send->exifs.resize(count);
    send->words.resize(count);
    send->logs.resize(count);
    send->tags.resize(count);

    // Each send has its own coordinator queue; the handle lives in the task so the worker outlives the call.
    auto coordinator = std::make_shared<base::DispatchQueue>(
        base::DispatchQueue::createSerial("KNPublisherMultiPicsContainerView io queue"));
    coordinator->async([coordinator, send, mediaInfo, done = std::move(done)]() mutable {
        // The processor count may be reported as 0, so it is raised to at least 1: 0 gives 4 jobs,
        // 8 give 32. The limit holds for each send, so two sends together may run twice as many.
        const int limit = knMultiPicsJobs().limit.load() > 0
                              ? knMultiPicsJobs().limit.load()
                              : 4 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        auto semaphore = std::make_shared<KNMultiPicsSemaphore>(limit);
        // The full count is set before any job starts, so quick jobs cannot bring it to zero
        // early. An empty selection leaves it at 0 and the wait below returns at once.
        send->pending = send->assets.size();
        for (size_t i = 0; i < send->assets.size(); ++i) {
            // Blocks the coordinator, not the caller, until a running job frees a place.
            semaphore->wait();
            base::DispatchQueue::global().async([send, semaphore, i] {
                const int running = ++send->inFlight;
                int peak = knMultiPicsJobs().peak.load();
                // A failed exchange reloads the peak, so the loop ends once another job has
                // recorded as much. With 5 running and a peak of 3 it stores 5, unless a 6 got
                // there first.
                while (running > peak && !knMultiPicsJobs().peak.compare_exchange_weak(peak, running)) {
                }
                knMultiPicsPhotoJob(*send, i);
                // Lowered before the place is freed; otherwise the next job could be counted
                // together with this one and the peak could exceed the limit.
                --send->inFlight;
                semaphore->signal();
                {
                    // Changing the count under the lock keeps the coordinator from missing the
                    // wake-up between testing the count and going to sleep.
                    std::lock_guard lock(send->groupMutex);
                    --send->pending;
                }
                send->groupDone.notify_all();
            });
        }
        {
            std::unique_lock lock(send->groupMutex);
            send->groupDone.wait(lock, [&send] { return send->pending == 0; });
        }
        // The hand-over moves to the global queue, so this task can finish and let its own queue
        // go.
        base::DispatchQueue::global().async([send, mediaInfo = std::move(mediaInfo), done = std::move(done)]() mutable {
            knMultiPicsHandOver(std::move(send), std::move(mediaInfo), std::move(done));
        });
        // The last handle goes on the worker itself: the queue ends after this task.
        coordinator.reset();
    });
}
