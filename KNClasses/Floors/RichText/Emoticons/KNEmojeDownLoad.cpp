/*
 * Turns a URL into a file through a temporary file whose length decides what is still to be asked
 * for. start() settles the name and paths, opens the temporary file and sends the request; the
 * connection's events then run didReceiveResponse, didReceiveData and didFinish, or didFail. They
 * share offset_, the number of bytes on disk, which feeds the range, the size cap and the
 * progress. A delegate may restart or release the downloader from inside a call, so the event
 * handlers first take references to it and to the current connection.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNEmojeDownLoad.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kLongestDerivedName = 32;

// The last path component of the URL (without query or fragment), cut to its last 32 characters.
std::string nameFromUrl(std::string_view url) {
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    if (const size_t scheme = path.find("://"); scheme != std::string_view::npos) {
        path.remove_prefix(scheme + 3);
        const size_t slash = path.find('/');
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    while (!path.empty() && path.back() == '/') {
        path.remove_suffix(1);
    }
    std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    const size_t length = base::text::utf16Length(name);
    // Lengths count UTF-16 units, not bytes: a name of 40 units loses its first 8, which keeps the
    // extension at the end.
    if (length > kLongestDerivedName) {
        base::text::Utf16Cursor cursor(name);
        name.remove_prefix(cursor.byteOffset(length - kLongestDerivedName, true));
    }
    return std::string(name);
}

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string urlFileOf(const std::string& temporaryPath) {
    return temporaryPath + ".url";
}

// A name of a file directly in the folder: not the folder itself, nor its parent, nor a path.
bool isFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

} // namespace

std::shared_ptr<KNEmojeDownLoad> KNEmojeDownLoad::create(std::string url) {
    return std::make_shared<KNEmojeDownLoad>(std::move(url));
}

KNEmojeDownLoad::KNEmojeDownLoad(std::string url) : url_(std::move(url)) {}

// The callbacks hold the downloader weakly, so once it is gone nobody would receive what the
// transfer still brings.
KNEmojeDownLoad::~KNEmojeDownLoad() {
    if (connection_) {
        connection_->cancel();
    }
}

bool KNEmojeDownLoad::isRunning() const {
    sequence_.check();
    return connection_ && connection_->state() == net::UrlConnection::State::Running;
}

void KNEmojeDownLoad::start() {
    sequence_.check();
    if (url_.empty()) {
        fail(net::Error(std::string(kNoURLDomain), kNoURLCode));
        return;
    }
    // A derived name is stored like a set one: a later start() with another URL keeps it unless
    // setFileName() is called in between.
    if (fileName_.empty()) {
        fileName_ = nameFromUrl(url_);
    }
    if (filePath_.empty()) {
        filePath_ = base::FileLocations::sharedInstance().documents().string();
    }
    if (!isFileName(fileName_)) {
        fail(net::Error(std::string(kBadFileNameDomain), kBadFileNameCode));
        return;
    }
    destinationPath_ = (std::filesystem::path(filePath_) / fileName_).string();
    temporaryPath_ = filePath_ + "/tmp";

    if (exists(destinationPath_)) {
        if (!overwrite_) {
            // Nothing is requested here. The delegate is looked up anew for the second call,
            // because the first may have cleared it through cancel().
            auto self = shared_from_this(); // the delegate may start the next download from here
            if (auto delegate = liveDelegate()) {
                delegate->downloadProgressChange(*this, 1.0);
            }
            if (auto delegate = liveDelegate()) {
                delegate->downloadFinished(*this);
            }
            return;
        }
        std::error_code error;
        std::filesystem::remove(destinationPath_, error);
    }

    if (!openTemporaryFile()) {
        fail(net::Error(std::string(kNoTemporaryFileDomain), kNoTemporaryFileCode));
        return;
    }
    net::UrlRequest request;
    request.url = url_;
    // With 1000 bytes on disk this asks for "bytes=1000-"; with an empty temporary file it is
    // "bytes=0-", the whole file.
    request.headers.emplace_back("Range", "bytes=" + std::to_string(offset_) + "-");
    // The old connection reports to this same object, so its data would otherwise land in the file
    // just opened.
    if (connection_) {
        connection_->cancel();
    }
    std::weak_ptr<KNEmojeDownLoad> weak = weak_from_this();
    connection_ = net::UrlConnection::create(
        std::move(request),
        {.response = base::bindWeak(
             weak, [](KNEmojeDownLoad& self, const net::UrlResponse& response) { self.didReceiveResponse(response); }),
         .data = base::bindWeak(
             weak, [](KNEmojeDownLoad& self, std::span<const uint8_t> chunk) { self.didReceiveData(chunk); }),
         .finish = base::bindWeak(weak, [](KNEmojeDownLoad& self) { self.didFinish(); }),
         .failure = base::bindWeak(weak, [](KNEmojeDownLoad& self, const net::Error& error) { self.didFail(error); })});
    connection_->start(base::RunLoopMode::Common);
}

bool KNEmojeDownLoad::openTemporaryFile() {
    closeFile();
    std::error_code error;
    std::filesystem::create_directories(filePath_, error);
    // A partial file of another URL is no start for this one.
    const auto owner = base::AtomicFile::read(urlFileOf(temporaryPath_));
    const bool sameUrl = owner && std::string(owner->begin(), owner->end()) == url_;
    // The old bytes go before the new URL is written. The other way round, an interruption between
    // the two steps would leave them marked as belonging to the new URL.
    if (!sameUrl) {
        std::filesystem::remove(temporaryPath_, error);
        if (!base::AtomicFile::write(urlFileOf(temporaryPath_), std::string_view(url_))) {
            return false;
        }
    }
    fileHandle_.reset(std::fopen(temporaryPath_.c_str(), "ab"));
    // The position of a stream just opened for appending need not be the end, so it is moved there
    // before ftell() gives the length.
    if (!fileHandle_ || std::fseek(fileHandle_.get(), 0, SEEK_END) != 0) {
        fileHandle_.reset();
        return false;
    }
    const long end = std::ftell(fileHandle_.get());
    offset_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    return true;
}

void KNEmojeDownLoad::closeFile() {
    fileHandle_.reset();
}

// The delegate hears nothing of a cancel and must be set again before the next start(). The
// partial file stays and can be resumed.
void KNEmojeDownLoad::cancel() {
    sequence_.check();
    if (connection_) {
        connection_->cancel();
    }
    closeFile();
    delegate_.reset();
}

// The paths are those of the last start(); before the first one they are empty and nothing is
// deleted.
void KNEmojeDownLoad::stopAndClear() {
    sequence_.check();
    stop();
    std::error_code error;
    if (!destinationPath_.empty()) {
        std::filesystem::remove(destinationPath_, error);
    }
    if (!temporaryPath_.empty()) {
        std::filesystem::remove(temporaryPath_, error);
        std::filesystem::remove(urlFileOf(temporaryPath_), error);
    }
}

void KNEmojeDownLoad::didReceiveResponse(const net::UrlResponse& response) {
    auto self = shared_from_this();
    auto current = connection_; // a delegate that starts another download replaces it
    if (response.status >= 400) {
        // An error page is no file: the partial data stay for the next try. A range past the end means the
        // partial file cannot be trusted any more.
        if (connection_) {
            connection_->cancel();
        }
        closeFile();
        // "tmp.url" stays, so the next start() for this URL finds no partial file, creates an
        // empty one and asks from byte 0.
        if (response.status == 416) {
            std::error_code error;
            std::filesystem::remove(temporaryPath_, error);
        }
        fail(net::Error(std::string(kHttpStatusDomain), response.status));
        return;
    }
    if (response.status == 200 && offset_ > 0 && fileHandle_) {
        // The server sends the whole file: begin again rather than append it to the part we had.
        fileHandle_.reset(std::fopen(temporaryPath_.c_str(), "wb"));
        offset_ = 0;
    }
    // The announced length covers just the part being sent: 1000 bytes on disk and 500 announced
    // make a file of 1500. A negative value means that no length was announced.
    if (response.expectedContentLength >= 0) {
        fileSize_ = offset_ + static_cast<uint64_t>(response.expectedContentLength);
        if (fileSize_ > kMaxFileSize) {
            refuseTooLarge();
            return;
        }
    }
    if (auto delegate = liveDelegate()) {
        delegate->downloadBegin(*this, response);
    }
}

void KNEmojeDownLoad::didReceiveData(std::span<const uint8_t> chunk) {
    if (!fileHandle_) {
        return;
    }
    auto self = shared_from_this();
    auto current = connection_;
    // A body longer than it announced, or announcing nothing, is stopped here.
    if (offset_ + chunk.size() > kMaxFileSize) {
        refuseTooLarge();
        return;
    }
    if (std::fwrite(chunk.data(), 1, chunk.size(), fileHandle_.get()) != chunk.size()) {
        if (connection_) {
            connection_->cancel();
        }
        closeFile();
        fail(net::Error(std::string(kNoTemporaryFileDomain), kNoTemporaryFileCode));
        return;
    }
    const long position = std::ftell(fileHandle_.get());
    offset_ = position > 0 ? static_cast<uint64_t>(position) : offset_;
    if (auto delegate = liveDelegate()) {
        // With 1200 of 1500 bytes on disk this is 0.8, so a resumed download does not begin at 0.
        // Without a known size it is 0.
        const double progress = fileSize_ > 0 ? static_cast<double>(offset_) / static_cast<double>(fileSize_) : 0.0;
        delegate->downloadProgressChange(*this, progress);
    }
}

void KNEmojeDownLoad::didFinish() {
    auto self = shared_from_this();
    auto finished = connection_; // the delegate may start another download and replace it
    // Closing writes out what the stream still buffers, so it has to come before the rename.
    closeFile();
    std::error_code error;
    std::filesystem::rename(temporaryPath_, destinationPath_, error);
    std::filesystem::remove(urlFileOf(temporaryPath_), error);
    if (auto delegate = liveDelegate()) {
        delegate->downloadFinished(*this);
    }
}

// The temporary file and "tmp.url" are left in place, so the next start() with the same URL goes
// on from there.
void KNEmojeDownLoad::didFail(const net::Error& error) {
    auto self = shared_from_this();
    auto failed = connection_;
    closeFile();
    fail(error);
}

void KNEmojeDownLoad::refuseTooLarge() {
    if (connection_) {
        connection_->cancel();
    }
    closeFile();
    std::error_code error;
    std::filesystem::remove(temporaryPath_, error);
    std::filesystem::remove(urlFileOf(temporaryPath_), error);
    fail(net::Error(std::string(kTooLargeDomain), kTooLargeCode));
}

// Unlike shared_from_this(), locking the weak pointer does not throw when no shared_ptr owns the
// object. The reference keeps the downloader alive should the delegate drop it.
void KNEmojeDownLoad::fail(const net::Error& error) {
    auto self = weak_from_this().lock();
    if (auto delegate = liveDelegate()) {
        delegate->downloadFaild(*this, error);
    }
}
