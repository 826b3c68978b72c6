#pragma once
// Downloads one file over HTTP into a folder and resumes an interrupted download: the bytes go to the
// folder's temporary file "tmp", the request asks only for what is still missing ("Range: bytes=<n>-"), and
// the temporary file becomes the destination when the transfer ends. A delegate hears of the reply's head,
// the progress, the end and failures. One downloader is reused for one file after the other.
//
// A partial file is resumed only by a download of the same URL (the URL is kept beside it in "tmp.url");
// a server that ignores the range (200 instead of 206) starts the file again, and a reply with an error
// status fails the download instead of becoming the destination. Only one downloader may run per folder.
//
// A file name that names no file ("", "." or "..", as a URL ending in "/" or "/.." gives) fails the download,
// and so does a file that grows past kMaxFileSize; its partial file is removed.
//
// Not for: downloads that need their reply in memory (the HTTP engine), or several files at once.
//
// Main thread only: the transfer's events come on the main run loop.

#include "platform/base/SequenceChecker.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotion.h"

#include "platform/net/Error.h"
#include "platform/net/UrlConnection.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

class KNEmojeDownLoad;

// Every operation is optional; the defaults do nothing.
class KNEmotionDownloadDelegate {
public:
    virtual ~KNEmotionDownloadDelegate() = default;
    virtual void downloadBegin(KNEmojeDownLoad& /*download*/, const net::UrlResponse& /*response*/) {}
    virtual void downloadFaild(KNEmojeDownLoad& /*download*/, const net::Error& /*error*/) {}
    virtual void downloadFinished(KNEmojeDownLoad& /*download*/) {}
    // After every block of data, and 1.0 when the file was there already.
    virtual void downloadProgressChange(KNEmojeDownLoad& /*download*/, double /*progress*/) {}
};

class KNEmojeDownLoad : public std::enable_shared_from_this<KNEmojeDownLoad> {
public:
    static constexpr std::string_view kNoURLDomain = "URL can not be nil!";
    static constexpr int64_t kNoURLCode = 110;
    static constexpr std::string_view kNoTemporaryFileDomain = "Temporary File can not be create!";
    static constexpr int64_t kNoTemporaryFileCode = 111;
    // A reply with an error status fails with this domain and the status as code.
    static constexpr std::string_view kHttpStatusDomain = "HTTP status";
    static constexpr std::string_view kBadFileNameDomain = "File name can not be used!";
    static constexpr int64_t kBadFileNameCode = 112;
    // Far above any emoticon picture: a server cannot fill the disk through us.
    static constexpr uint64_t kMaxFileSize = uint64_t(16) << 20;
    static constexpr std::string_view kTooLargeDomain = "File is too large!";
    static constexpr int64_t kTooLargeCode = 113;

    static std::shared_ptr<KNEmojeDownLoad> create(std::string url = {});
    explicit KNEmojeDownLoad(std::string url);
    ~KNEmojeDownLoad();
    KNEmojeDownLoad(const KNEmojeDownLoad&) = delete;
    KNEmojeDownLoad& operator=(const KNEmojeDownLoad&) = delete;

    // Begins or resumes the download; returns at once, except that an existing destination (without
    // overwrite) finishes inside start().
    void start();
    // Stops the transfer, closes the file and clears the delegate.
    void cancel();
    void stop() { cancel(); }
    // stop(), then deletes the destination and the temporary file.
    void stopAndClear();

    std::weak_ptr<KNEmotionDownloadDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KNEmotionDownloadDelegate> delegate) { delegate_ = std::move(delegate); }
    bool overwrite() const { return overwrite_; }
    void setOverwrite(bool value) { overwrite_ = value; }
    const std::string& url() const { return url_; }
    void setUrl(std::string value) { url_ = std::move(value); }
    // Empty: the URL's last path component, at most its last 32 characters.
    const std::string& fileName() const { return fileName_; }
    void setFileName(std::string value) { fileName_ = std::move(value); }
    // Empty: the documents folder.
    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string value) { filePath_ = std::move(value); }
    // The bytes on disk when the reply came plus the length it announced.
    uint64_t fileSize() const { return fileSize_; }
    const std::string& destinationPath() const { return destinationPath_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    uint64_t offset() const { return offset_; }
    // The record the download is for; the caller's, never read here.
    const std::optional<KNEmotion>& emotion() const { return emotion_; }
    void setEmotion(std::optional<KNEmotion> value) { emotion_ = std::move(value); }
    bool isRunning() const;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void didReceiveResponse(const net::UrlResponse& response);
    void didReceiveData(std::span<const uint8_t> chunk);
    void didFinish();
    void didFail(const net::Error& error);
    // Opens the temporary file for appending; false when it can be neither found nor created.
    bool openTemporaryFile();
    void closeFile();
    void fail(const net::Error& error);
    // Ends the transfer and drops the partial file: it would only grow past the cap again.
    void refuseTooLarge();
    std::shared_ptr<KNEmotionDownloadDelegate> liveDelegate() const { return delegate_.lock(); }

    std::weak_ptr<KNEmotionDownloadDelegate> delegate_;
    bool overwrite_ = false;
    std::string url_;
    std::string fileName_;
    std::string filePath_;
    uint64_t fileSize_ = 0;
    std::string destinationPath_;
    std::string temporaryPath_;
    std::unique_ptr<std::FILE, FileCloser> fileHandle_;
    std::shared_ptr<net::UrlConnection> connection_;
    uint64_t offset_ = 0;
    std::optional<KNEmotion> emotion_;
    base::SequenceChecker sequence_;
};
