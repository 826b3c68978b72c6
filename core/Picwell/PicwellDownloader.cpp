/*
 * Runs one HTTP picture download and turns its bytes into a picture for the delegate. start()
 * opens a connection whose handlers lead to didReceiveResponse, didReceiveData and then
 * didFinishLoading or didFail. The finished bytes pass through the global queue, return to the
 * main thread and go through PicwellDecoder, whose answer is passed to the delegate; partial
 * images use the same decoder under a tag. A delegate call can release the last outside reference,
 * so several methods hold the object while they run.
 */
#include "core/Picwell/PicwellDownloader.h"

#include "core/Picwell/PWScaledImageForPath.h"
#include "core/Picwell/WebPImage.h"

#include "KLBaseLibs/KLTelemetry.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"

void PicwellDownloaderDelegate::imageDownloaderDidReceiveData(PicwellDownloader&) {}
void PicwellDownloaderDelegate::imageDownloaderDidUpdatePartialImage(PicwellDownloader&, const gfx::ImagePtr&) {}
void PicwellDownloaderDelegate::imageDownloaderDidFinish(PicwellDownloader&) {}
void PicwellDownloaderDelegate::imageDownloaderDidFinishWithImage(PicwellDownloader&, const gfx::ImagePtr&) {}
void PicwellDownloaderDelegate::imageDownloaderDidFailWithError(PicwellDownloader&, const std::optional<net::Error>&) {}

namespace {

constexpr std::string_view kTypeKey = "type";
constexpr std::string_view kPartialType = "partial";

} // namespace

std::shared_ptr<PicwellDownloader>
PicwellDownloader::downloaderWithURL(std::string url, std::weak_ptr<PicwellDownloaderDelegate> delegate,
                                     std::any userInfo, bool lowPriority) {
    // start() takes a weak reference to the object, which exists only once a shared_ptr owns it;
    // hence the start after make_shared and not in the constructor.
    auto downloader =
        std::make_shared<PicwellDownloader>(std::move(url), std::move(delegate), std::move(userInfo), lowPriority);
    if (base::isMainThread()) {
        downloader->start();
    } else {
        // sync returns after start() has run, so the captured reference stays valid; the branch
        // above keeps the main thread from waiting for itself.
        base::mainQueue().sync([&downloader] { downloader->start(); });
    }
    return downloader;
}

void PicwellDownloader::setMaxConcurrentDownloads(int) {}

PicwellDownloader::PicwellDownloader(std::string url, std::weak_ptr<PicwellDownloaderDelegate> delegate,
                                     std::any userInfo, bool lowPriority)
    : url_(std::move(url)), delegate_(std::move(delegate)), userInfo_(std::move(userInfo)), lowPriority_(lowPriority) {}

PicwellDownloader::~PicwellDownloader() = default;

void PicwellDownloader::start() {
    sequence_.check();
    base::assertMainThread();
    if (connection_) {
        return;
    }
    if (!url_.empty()) {
        net::UrlRequest request;
        request.url = url_;
        request.timeoutInterval = kTimeoutInterval;
        request.maxBodyBytes = net::ReplyCaps::kPicture;
        // The downloader owns the connection and the connection its handlers; strong references
        // here would form a ring that keeps them all alive.
        const std::weak_ptr<PicwellDownloader> weak = weak_from_this();
        net::UrlConnection::Handlers handlers;
        handlers.response = base::bindWeak(
            weak, [](PicwellDownloader& self, const net::UrlResponse& response) { self.didReceiveResponse(response); });
        handlers.data = base::bindWeak(
            weak, [](PicwellDownloader& self, std::span<const uint8_t> chunk) { self.didReceiveData(chunk); });
        handlers.finish = base::bindWeak(weak, [](PicwellDownloader& self) { self.didFinishLoading(); });
        handlers.failure =
            base::bindWeak(weak, [](PicwellDownloader& self, const net::Error& error) { self.didFail(error); });
        connection_ = net::UrlConnection::create(std::move(request), std::move(handlers));
        // Low priority: delivered in Default mode only, so it pauses while a list is dragged.
        connection_->start(lowPriority_ ? base::RunLoopMode::Default : base::RunLoopMode::Common);
        base::NotificationCenter::defaultCenter().post(kPicwellDownloadStartNotification);
    } else if (auto delegate = delegate_.lock()) {
        delegate->imageDownloaderDidFailWithError(*this, std::nullopt);
    }
    KLTelemetry::beginTimedRecord(KLTelemetry::kLoadImageIdentifier, statisticsExtras());
}

void PicwellDownloader::cancel() {
    sequence_.check();
    base::assertMainThread();
    // Without a running connection there is nothing to announce: a cancel after the bytes are in
    // posts no second stop notification, and it does not halt a decode already queued.
    if (!connection_) {
        return;
    }
    connection_->cancel();
    connection_.reset();
    postStop();
}

void PicwellDownloader::postStop() {
    sequence_.check();
    base::NotificationCenter::defaultCenter().post(kPicwellDownloadStopNotification);
}

void PicwellDownloader::didReceiveResponse(const net::UrlResponse& response) {
    sequence_.check();
    base::assertMainThread();
    // A status of 400 or more ends the download here: 404 reaches the delegate as an error with
    // code 404, while 399 goes on. The local reference is needed because the delegate may drop the
    // downloader and imageData_ is cleared afterwards.
    if (response.status > 399) {
        auto self = shared_from_this();
        connection_->cancel();
        connection_.reset();
        postStop();
        if (auto delegate = delegate_.lock()) {
            delegate->imageDownloaderDidFailWithError(
                *this, net::Error(std::string(net::kURLErrorDomain), static_cast<int64_t>(response.status)));
        }
        imageData_.clear();
        return;
    }
    // Zero or a negative length counts as not announced and becomes 0, which also switches partial
    // images off in didReceiveData.
    const int64_t length = response.expectedContentLength > 0 ? response.expectedContentLength : 0;
    expectedContentLength_ = static_cast<float>(length);
    expectedSize_ = static_cast<uint32_t>(length);
    imageData_.clear();
    imageData_.reserve(static_cast<size_t>(length));
}

void PicwellDownloader::didReceiveData(std::span<const uint8_t> chunk) {
    sequence_.check();
    imageData_.insert(imageData_.end(), chunk.begin(), chunk.end());
    // Set before the delegate is called, because the manager divides it by the expected length:
    // 3000 bytes of 12000 give 0.25.
    totalReceivedLength_ = static_cast<float>(imageData_.size());
    auto self = shared_from_this(); // the delegate may let the downloader go
    if (auto delegate = delegate_.lock()) {
        delegate->imageDownloaderDidReceiveData(*this);
    }
    if (progressive_ && expectedSize_ != 0) {
        updatePartialImage();
    }
}

void PicwellDownloader::updatePartialImage() {
    sequence_.check();
    // Rebuilt from all the bytes so far; nothing of the source outlives this chunk.
    auto source = gfx::ImageSource::createIncremental();
    const bool final = imageData_.size() == expectedSize_;
    source->update(imageData_, final);
    // The size is asked for until it is known; a missing property counts as 0, so the next chunk
    // tries again.
    if (width_ == 0 && height_ == 0) {
        const base::Value properties = source->propertiesAt(0);
        height_ = static_cast<uint32_t>(properties[gfx::prop::kPixelHeight].asInt64().value_or(0));
        width_ = static_cast<uint32_t>(properties[gfx::prop::kPixelWidth].asInt64().value_or(0));
    }
    // The last chunk makes no partial image, since didFinishLoading is about to deliver the whole
    // picture.
    if (width_ == 0 || height_ == 0 || imageData_.size() >= expectedSize_) {
        return;
    }
    gfx::ImagePtr partial = source->imageAt(0);
    if (!partial) {
        return;
    }
    // A 600 by 400 picture of which 600 by 120 has decoded is drawn onto a 600 by 400 canvas, so
    // the partial image already has the final size.
    if (partial->pixelWidth() != static_cast<int>(width_) || partial->pixelHeight() != static_cast<int>(height_)) {
        // What has decoded so far, at the top left of a canvas of the whole picture.
        auto canvas = gfx::Context::createBitmap(static_cast<int>(width_), static_cast<int>(height_), false,
                                                 gfx::Context::Origin::TopLeft);
        if (!canvas) {
            return;
        }
        canvas->drawImage(*partial, gfx::Point{0, 0});
        partial = canvas->image();
    }
    // The tag comes back with the decoded image; imageDecoderDidFinishDecodingImage tells a
    // partial image from the final one by it.
    base::Value type;
    type.set(std::string(kTypeKey), base::Value(kPartialType));
    PicwellDecoder::sharedImageDecoder().decodeImage(PWScaledImageForPath(url_, partial), shared_from_this(),
                                                     std::move(type));
}

void PicwellDownloader::didFinishLoading() {
    sequence_.check();
    base::assertMainThread();
    auto self = shared_from_this();
    connection_.reset();
    postStop();
    if (auto delegate = delegate_.lock()) {
        delegate->imageDownloaderDidFinish(*this);
    }
    // The bytes travel to the global queue and come back, as JPEG when they were WebP.
    base::DispatchQueue::global().async([self, data = std::move(imageData_)]() mutable {
        gfx::ImagePtr image;
        // WebP bytes that do not decode leave the image empty and the bytes as they were; when
        // only the JPEG encoding fails, the picture goes on with its WebP bytes.
        if (WebPImage::isWebPFormat(data)) {
            // url_ is read off the main thread here, which is sound only as long as nothing
            // changes it after construction.
            image = WebPImage::PWScaledWebPImageForPath(self->url_, data);
            if (image) {
                if (auto jpeg = gfx::ImageEncoder::jpeg(*image, 1.0)) {
                    data = std::move(*jpeg);
                }
            }
        } else {
            image = PWScaledImageForPath(self->url_, data);
        }
        base::mainQueue().async([self = std::move(self), data = std::move(data), image = std::move(image)]() mutable {
            // The bytes go back before the decoder is asked, because the manager reads imageData()
            // for the cache when the picture arrives. An empty picture takes the same way, and the
            // delegate hears nullptr.
            self->imageData_ = std::move(data);
            PicwellDecoder::sharedImageDecoder().decodeImage(std::move(image), self, base::Value());
        });
    });
    // Closed when the bytes are in, before any decoding.
    KLTelemetry::endTimedRecord(KLTelemetry::kLoadImageIdentifier, statisticsExtras(), false);
}

void PicwellDownloader::didFail(const net::Error& error) {
    sequence_.check();
    base::assertMainThread();
    // The manager drops its references inside the failure call; this one keeps the object alive
    // for the lines after it.
    auto self = shared_from_this();
    postStop();
    if (auto delegate = delegate_.lock()) {
        delegate->imageDownloaderDidFailWithError(*this, error);
    }
    connection_.reset();
    imageData_.clear();
    KLTelemetry::endTimedRecord(KLTelemetry::kLoadImageIdentifier, statisticsExtras(), true);
}

void PicwellDownloader::imageDecoderDidFinishDecodingImage(PicwellDecoder&, const gfx::ImagePtr& image,
                                                           const base::Value& userInfo) {
    sequence_.check();
    auto delegate = delegate_.lock();
    if (!delegate) {
        return;
    }
    if (userInfo[kTypeKey].asString() == kPartialType) {
        delegate->imageDownloaderDidUpdatePartialImage(*this, image);
    } else {
        delegate->imageDownloaderDidFinishWithImage(*this, image);
    }
}
