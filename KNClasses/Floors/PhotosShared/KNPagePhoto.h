#pragma once
// The picture of one viewer page: made from a picture in memory, image bytes, a local file or an address, and
// loaded on request from memory, the file, the page cache or a download, with the download's progress and the
// end of the load reported to two blocks. A GIF loads as an animated picture from every source. Downloaded
// bytes go into the page cache under the address, so the next viewer of the same picture finds them there.
//
// Main thread only; a file is read on the calling thread and its end is reported on a later turn.

#include "core/Picwell/PicwellDownloader.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/net/Error.h"
#include "platform/base/SequenceChecker.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class KNPagePhoto : public PicwellDownloaderDelegate, public std::enable_shared_from_this<KNPagePhoto> {
public:
    using ProgressBlock = std::function<void(double fraction)>;
    // The picture (none after a failure) and the error of a failed download.
    using CompletedBlock = std::function<void(const gfx::ImagePtr& image, const std::optional<net::Error>& error)>;

    static std::shared_ptr<KNPagePhoto> photoWithImage(gfx::ImagePtr image);
    static std::shared_ptr<KNPagePhoto> photoWithData(const base::Bytes& data);
    static std::shared_ptr<KNPagePhoto> photoWithFilePath(std::filesystem::path path);
    // An address that cannot be parsed gives a page photo without a source.
    static std::shared_ptr<KNPagePhoto> photoWithURL(std::string url);
    ~KNPagePhoto() override;

    // Starts a load unless one runs; a held picture ends it before this returns.
    void loadPreviewImageAndNotify(bool notify = true);
    // Drops the picture, the blocks and any download, so a late answer reaches nobody.
    void unloadPrevieImage();

    const gfx::ImagePtr& previewImage() const { return previewImage_; }
    bool isPreviewImageLoading() const { return isPreviewImageLoading_; }
    const std::optional<std::filesystem::path>& photoPath() const { return photoPath_; }
    const std::optional<std::string>& photoUrl() const { return photoUrl_; }
    const std::shared_ptr<PicwellDownloader>& downloader() const { return downloader_; }
    void setProgressBlock(ProgressBlock block) { progressBlock_ = std::move(block); }
    void setCompletedBlock(CompletedBlock block) { completedBlock_ = std::move(block); }

    // --- PicwellDownloaderDelegate
    void imageDownloaderDidReceiveData(PicwellDownloader& downloader) override;
    void imageDownloaderDidFinish(PicwellDownloader& downloader) override;
    void imageDownloaderDidFailWithError(PicwellDownloader& downloader,
                                         const std::optional<net::Error>& error) override;

private:
    void loadImageFromFileAsync();
    void imageLoadingComplete();
    void fail(const std::optional<net::Error>& error);

    std::optional<std::filesystem::path> photoPath_;
    std::optional<std::string> photoUrl_;
    std::shared_ptr<PicwellDownloader> downloader_;
    gfx::ImagePtr previewImage_;
    ProgressBlock progressBlock_;
    CompletedBlock completedBlock_;
    bool isPreviewImageLoading_ = false;
    base::SequenceChecker sequence_;
};
