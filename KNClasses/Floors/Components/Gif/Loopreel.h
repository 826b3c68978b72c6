#pragma once
// A process-wide loader of GIF animations by URL: getAnimationForGifAtURL returns an empty image view at
// once, and the loader fills the views in the background one URL after another, in the order asked: it reads
// the URL, splits and composes the frames (as KVGIFImageView does) and hands the pictures to the view on the
// main thread, which plays them endlessly and takes their size.
//
// URLs: "file://" paths are read from disk; anything else is one synchronous GET on the worker (a reply that is
// not 2xx gives no data). A URL that gives no animation leaves its view empty.
//
// The queue and the busy flag may be used from any thread; the views are touched on the main thread only. Work
// in flight holds the loader weakly: a loader that a test reset dropped finishes nothing.

#include "KNClasses/Floors/Components/Gif/LoopreelFrame.h"
#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/ImageView.h"

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct LoopreelQueueObject {
    ui::ImageViewPtr uiv;
    std::string url;
};
using KNloopreelQueueObject = LoopreelQueueObject;

class Loopreel : public std::enable_shared_from_this<Loopreel> {
public:
    static std::shared_ptr<Loopreel> sharedInstance();
    static ui::ImageViewPtr getAnimationForGifAtURL(std::string url);

    void addToQueue(KNloopreelQueueObject entry);
    bool busyDecoding() const;
    // The view being filled (nullptr between jobs).
    ui::ImageViewPtr imageView() const;
    // The frames of the last file split, as stand-alone GIFs; nothing / nullptr past the end.
    std::optional<base::Bytes> getFrameAsDataAtIndex(size_t index) const;
    gfx::ImagePtr getFrameAsImageAtIndex(size_t index) const;

    explicit Loopreel(base::PassKey<Loopreel>) {}
    Loopreel(const Loopreel&) = delete;
    Loopreel& operator=(const Loopreel&) = delete;

private:
    struct Result;
    // One queue entry on a worker of the global queue.
    void asynchronousLoading();
    void updateGif(const Result& result);
    static base::Bytes readURL(const std::string& url);

    mutable std::mutex mutex_;
    std::deque<KNloopreelQueueObject> imageQueue_;
    bool busyDecoding_ = false;
    ui::ImageViewPtr imageView_;
    std::vector<base::Bytes> GIF_framesData_;
    base::SequenceChecker sequence_;
};
