#pragma once
// One picture fetched over HTTP (a 15 s idle time-out, nothing taken from a local cache): progress while the
// bytes arrive, partial images on request, then the bytes turned into a decoded picture off the main thread.
// WebP pictures are decoded here and their bytes replaced by a JPEG of the picture, so that everything after
// (the disk cache included) sees JPEG. A low-priority download is delivered in the run loop's Default mode
// and so waits while a list is dragged; any other keeps loading.
//
// The image manager is the usual delegate; a screen may also make one directly and keep it. A downloader is
// used once. Every download opens a timed "loadImage" statistics record and is announced by
// kPicwellDownloadStartNotification and kPicwellDownloadStopNotification (no object).
//
// Main thread. Not for: sharing one download between askers or caching (PicwellManager does both).

#include "core/Picwell/PicwellDecoder.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/net/Error.h"
#include "platform/net/UrlConnection.h"
#include "platform/base/SequenceChecker.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kPicwellDownloadStartNotification = "PicwellDownloadStartNotification";
inline constexpr std::string_view kPicwellDownloadStopNotification = "PicwellDownloadStopNotification";

class PicwellDownloader;

// Every call comes on the main thread.
class PicwellDownloaderDelegate {
public:
    virtual ~PicwellDownloaderDelegate() = default;
    virtual void imageDownloaderDidReceiveData(PicwellDownloader& downloader);
    virtual void imageDownloaderDidUpdatePartialImage(PicwellDownloader& downloader, const gfx::ImagePtr& image);
    // The bytes are all there; the picture follows with imageDownloaderDidFinishWithImage.
    virtual void imageDownloaderDidFinish(PicwellDownloader& downloader);
    // `image` is nullptr when the bytes are no picture.
    virtual void imageDownloaderDidFinishWithImage(PicwellDownloader& downloader, const gfx::ImagePtr& image);
    // Transport failures and HTTP statuses above 399 (kURLErrorDomain, the status as code); no error when
    // the download could not start.
    virtual void imageDownloaderDidFailWithError(PicwellDownloader& downloader, const std::optional<net::Error>& error);
};

class PicwellDownloader : public PicwellDecoderDelegate, public std::enable_shared_from_this<PicwellDownloader> {
public:
    static constexpr double kTimeoutInterval = 15.0;

    // Made and started on the main thread (a call from another thread waits for the start there).
    static std::shared_ptr<PicwellDownloader> downloaderWithURL(std::string url,
                                                                std::weak_ptr<PicwellDownloaderDelegate> delegate,
                                                                std::any userInfo = {}, bool lowPriority = false);
    // Kept for callers of the old interface; downloads are not limited in number.
    static void setMaxConcurrentDownloads(int count);

    PicwellDownloader(std::string url, std::weak_ptr<PicwellDownloaderDelegate> delegate, std::any userInfo = {},
                      bool lowPriority = false);
    ~PicwellDownloader() override;

    // Opens the connection. An empty URL cannot start: the delegate hears a failure without an error.
    void start();
    // Stops a running connection and posts the stop notification, without telling the delegate.
    void cancel();

    const std::string& url() const { return url_; }
    std::shared_ptr<PicwellDownloaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PicwellDownloaderDelegate> delegate) { delegate_ = std::move(delegate); }
    // The running connection; nullptr before the start and after the end.
    const std::shared_ptr<net::UrlConnection>& connection() const { return connection_; }
    // The bytes so far; JPEG bytes once a WebP picture has decoded. Empty while the picture is being decoded.
    const base::Bytes& imageData() const { return imageData_; }
    const std::any& userInfo() const { return userInfo_; }
    void setUserInfo(std::any userInfo) { userInfo_ = std::move(userInfo); }
    bool lowPriority() const { return lowPriority_; }
    // Only a start looks at it: a running connection keeps its run-loop mode.
    void setLowPriority(bool lowPriority) { lowPriority_ = lowPriority; }
    bool progressive() const { return progressive_; }
    void setProgressive(bool progressive) { progressive_ = progressive; }

    float totalReceivedLength() const { return totalReceivedLength_; }
    // The announced length; 0 when none was announced.
    float expectedContentLength() const { return expectedContentLength_; }
    uint32_t expectedSize() const { return expectedSize_; }
    // The pixel size, learned from the first bytes of a progressive download; 0 until known.
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    void imageDecoderDidFinishDecodingImage(PicwellDecoder& decoder, const gfx::ImagePtr& image,
                                            const base::Value& userInfo) override;

private:
    void didReceiveResponse(const net::UrlResponse& response);
    void didReceiveData(std::span<const uint8_t> chunk);
    void didFinishLoading();
    void didFail(const net::Error& error);
    void updatePartialImage();
    void postStop();
    std::vector<std::string> statisticsExtras() const { return {url_}; }

    std::string url_;
    std::weak_ptr<PicwellDownloaderDelegate> delegate_;
    std::shared_ptr<net::UrlConnection> connection_;
    base::Bytes imageData_;
    std::any userInfo_;
    bool lowPriority_ = false;
    bool progressive_ = false;
    float totalReceivedLength_ = 0;
    float expectedContentLength_ = 0;
    uint32_t expectedSize_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    base::SequenceChecker sequence_;
};
