/*
 * Answers GET requests with pictures that are uploaded, packaged or drawn on demand, and can spoil
 * chosen replies. handle() counts and logs a request, takes at most one fault for its path, asks
 * picture() for the bytes and then writes the status into the log entry. Drawn pictures go to a
 * store shared by the whole process, except verification pictures, which stay in the object.
 * mutex_ guards the fault rules, counters, chunk state and kept verification pictures, and
 * changed_ wakes both those who wait for requests and the slow bodies that wait for chunks. The
 * lookups are read without the mutex, so they are set before requests come.
 */
#include "server/ImageHost.h"

#include "server/SplashPackages.h"

#include "server/HttpListener.h"
#include "server/PictureMaker.h"

#include "platform/base/NoDestructor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

namespace server {

namespace {

constexpr const char kBrokenPicture[] = "<html><body>this is no picture</body></html>";
// Larger sides in a query are cut to this, so "w=9000" draws the same picture as "w=4096" and
// shares its key.
constexpr int kMaxSide = 4096;

// Pictures drawn by any stand-in of the process, by path and size: the same ones always draw the same bytes, and a
// test program starts a stand-in for every test. Past the bound the oldest go.
constexpr size_t kDrawnPicturesBytes = 32 << 20;

// Each key in the map stands exactly once in oldestFirst, and bytes is the sum of the sizes held.
// Keep the three in step: eviction looks up the front key without checking that it is there.
struct DrawnPictures {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const base::Bytes>, std::less<>> pictures;
    std::deque<std::string> oldestFirst;
    size_t bytes = 0;
};

DrawnPictures& drawnPictures() {
    static base::NoDestructor<DrawnPictures> shared;
    return *shared;
}

// The shared pointer keeps the bytes alive after the lock is gone, so a caller can copy them while
// another thread evicts the same picture.
std::shared_ptr<const base::Bytes> drawnPicture(std::string_view key) {
    DrawnPictures& drawn = drawnPictures();
    std::lock_guard lock(drawn.mutex);
    const auto found = drawn.pictures.find(key);
    return found == drawn.pictures.end() ? nullptr : found->second;
}

void keepDrawnPicture(const std::string& key, const base::Bytes& bytes) {
    // A picture above the bound could not stay anyway: the loop below would throw out all the
    // others first and then the picture itself.
    if (bytes.size() > kDrawnPicturesBytes)
        return;
    DrawnPictures& drawn = drawnPictures();
    std::lock_guard lock(drawn.mutex);
    // Two threads may have drawn the same picture at once. The second one stops here, or its key
    // would be queued twice and its bytes counted twice.
    if (!drawn.pictures.emplace(key, std::make_shared<const base::Bytes>(bytes)).second)
        return;
    drawn.oldestFirst.push_back(key);
    drawn.bytes += bytes.size();
    // Goes by the order of adding, not of last use. The new picture is last in the queue and fits
    // the bound alone, so it is not evicted by its own arrival.
    while (drawn.bytes > kDrawnPicturesBytes) {
        const auto oldest = drawn.pictures.find(drawn.oldestFirst.front());
        drawn.bytes -= oldest->second->size();
        drawn.pictures.erase(oldest);
        drawn.oldestFirst.pop_front();
    }
}

std::string lower(std::string_view text) {
    std::string out(text);
    // Taken as unsigned char because tolower is undefined for the negative values a plain char can
    // hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::optional<PictureMaker::Kind> kindOf(std::string_view path) {
    const std::string name = lower(path);
    const size_t dot = name.rfind('.');
    // The dot must belong to the last part of the path: "/a.b/c" has no kind, while "/photo/1.JPG"
    // is a JPEG.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return std::nullopt;
    const std::string_view extension = std::string_view(name).substr(dot + 1);
    const bool animated = name.find("animated") != std::string::npos;
    if (extension == "jpg" || extension == "jpeg")
        return PictureMaker::Kind::Jpeg;
    if (extension == "png")
        return PictureMaker::Kind::Png;
    if (extension == "gif")
        return animated ? PictureMaker::Kind::AnimatedGif : PictureMaker::Kind::Gif;
    // The words are looked for in the whole path, folders included, and the first match wins: a
    // name with both "animated" and "alpha" is animated.
    if (extension == "webp") {
        if (animated)
            return PictureMaker::Kind::WebpAnimated;
        if (name.find("lossless") != std::string::npos)
            return PictureMaker::Kind::WebpLossless;
        if (name.find("alpha") != std::string::npos)
            return PictureMaker::Kind::WebpExtended;
        return PictureMaker::Kind::WebpLossy;
    }
    return std::nullopt;
}

// Applications' icons and the member badge: glyphs of the icon font, not patterns.
struct IconLook {
    std::string_view path; // a whole path, or a folder ending in '/'
    uint32_t glyph;
    uint32_t background; // RGBA
    uint32_t colour;     // RGBA
};

// iconFor() takes the first match, so the "/app/" folder must stay below the single applications
// in it, or it would hide them.
constexpr IconLook kIcons[] = {
    {"/apps/games.png", 0xF297, 0x5b7ce0ff, 0xffffffff},  // gamepad
    {"/apps/music.png", 0xF387, 0xe0566bff, 0xffffffff},  // music note
    {"/apps/camera.png", 0xF100, 0x3baf8cff, 0xffffffff}, // camera
    {"/apps/reader.png", 0xF0BE, 0xf0a13cff, 0xffffffff}, // open book
    {"/app/farm.png", 0xF24A, 0x6cbf4aff, 0xffffffff},    // flower
    {"/app/race.png", 0xF23C, 0xd9534fff, 0xffffffff},    // chequered flag
    {"/vip/", 0xF1A5, 0x00000000, 0xf2b01eff},            // crown on a clear ground
    {"/app/", 0xF03B, 0x4a90e2ff, 0xffffffff},            // any other application
};

const IconLook* iconFor(std::string_view path) {
    for (const IconLook& icon : kIcons) {
        if (icon.path.ends_with('/') ? path.starts_with(icon.path) : path == icon.path)
            return &icon;
    }
    return nullptr;
}

// A side from the query text ("w=640&h=480"), or the fallback.
std::string_view valueOf(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        // The size test keeps part[key.size()] in range, and the "=" test keeps "w" from matching
        // "width=5". Asking "w=640&h=480" for "h" skips the first part and gives "480". Values are
        // not percent-decoded.
        if (part.size() > key.size() && part.starts_with(key) && part[key.size()] == '=') {
            return part.substr(key.size() + 1);
        }
    }
    return {};
}

int sideOf(std::string_view query, std::string_view key, int fallback) {
    const std::string_view value = valueOf(query, key);
    if (value.empty())
        return fallback;
    // atoi needs a terminated string, hence the copy. Text without a leading number gives 0 and so
    // the fallback, as does a negative side; "640px" gives 640.
    const int side = std::atoi(std::string(value).c_str());
    return side > 0 ? std::min(side, kMaxSide) : fallback;
}

// The head resizer's picture ("/gn?op=resize&w=..&h=..&p=.."): a member id names the member's head, anything
// else the picture at that path.
std::optional<std::string> resizedHeadPath(std::string_view query) {
    const std::string_view named = valueOf(query, "p");
    // The empty case has to go first: all_of is true for no characters and would make a head path
    // without an id. "200000001" becomes "/head/200000001_head.jpg".
    if (named.empty() || named.find("..") != std::string_view::npos)
        return std::nullopt;
    if (std::all_of(named.begin(), named.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "/head/" + std::string(named) + "_head.jpg";
    return named.starts_with('/') ? std::string(named) : "/" + std::string(named);
}

std::string mimeTypeOf(PictureMaker::Kind kind) {
    switch (kind) {
    case PictureMaker::Kind::Jpeg:
        return "image/jpeg";
    case PictureMaker::Kind::Png:
        return "image/png";
    case PictureMaker::Kind::Gif:
    case PictureMaker::Kind::AnimatedGif:
        return "image/gif";
    // Stands for the four WebP kinds that kindOf() can give.
    default:
        return "image/webp";
    }
}

// The picture a resized address names: "<folder>/p/<mode and size>lt_<name>", with ".webp" after it when the
// client asks for WebP; nothing for any other path.
std::optional<std::string> originalOfResized(std::string_view path) {
    const size_t resized = path.find("/p/m");
    const size_t tail = resized == std::string_view::npos ? resized : path.find("lt_", resized);
    if (tail == std::string_view::npos) {
        return std::nullopt;
    }
    std::string name(path.substr(tail + 3));
    // ".webp" is cut only when another dot comes before it: "a.jpg.webp" has its first dot at 1,
    // below 10 - 5, and becomes "a.jpg"; in "a.webp" the first dot is the suffix's own, so the
    // name stays.
    if (name.ends_with(".webp") && name.size() > 5 && name.find('.') < name.size() - 5) {
        name.resize(name.size() - 5);
    }
    return std::string(path.substr(0, resized)) + "/" + name;
}

// A head picture's member: "/head/200000001_tiny.jpg" and "/head/200000001_main.jpg" are "/head/200000001".
std::string headOf(const std::string& path) {
    if (!path.starts_with("/head/")) {
        return path;
    }
    // The extension goes along with the size name, so the result serves as the text of a seed, not
    // as an address.
    const size_t size = path.rfind('_');
    return size == std::string::npos || size < 6 ? path : path.substr(0, size);
}

} // namespace

ImageHost::ImageHost(RequestLog& log) : log_(log) {}

void ImageHost::install(httplib::Server& server) {
    server.Get(".*",
               [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
}

void ImageHost::setUploaded(UploadedLookup lookup) {
    uploaded_ = std::move(lookup);
}

void ImageHost::setVerifyCodes(CodeLookup lookup) {
    verifyCodes_ = std::move(lookup);
}

// An empty path fits any request. Rules are tried in the order they were added, and the path is
// compared without the query.
void ImageHost::failNext(std::string_view path, ImageFault fault, int times) {
    std::lock_guard lock(mutex_);
    rules_.push_back(Rule{std::string(path), fault, times});
}

// Also closes the chunk gate again: a slow body still under way has to wait for new releases.
void ImageHost::clearFaults() {
    std::lock_guard lock(mutex_);
    rules_.clear();
    chunksOpen_ = false;
    chunkBudget_ = 0;
}

std::optional<ImageFault> ImageHost::takeFault(std::string_view path) {
    std::lock_guard lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (!it->path.empty() && it->path != path)
            continue;
        const ImageFault fault = it->fault;
        // With two times set, the first matching request leaves 1 and the second reaches 0 and
        // removes the rule; kForever is not counted down. The fault is copied before this because
        // erasing ends the iterator.
        if (it->remaining != kForever && --it->remaining == 0)
            rules_.erase(it);
        return fault;
    }
    return std::nullopt;
}

void ImageHost::releaseChunks(int count) {
    {
        std::lock_guard lock(mutex_);
        // The budget adds up and may be given before a chunk asks for it; a negative count adds
        // nothing.
        chunkBudget_ += std::max(0, count);
    }
    changed_.notify_all();
}

void ImageHost::releaseAllChunks() {
    {
        std::lock_guard lock(mutex_);
        chunksOpen_ = true;
    }
    changed_.notify_all();
}

bool ImageHost::waitForWaitingChunks(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return waiting_ >= count; });
}

bool ImageHost::waitForChunk() {
    std::unique_lock lock(mutex_);
    // Counted and announced before the wait, so that waitForWaitingChunks() sees this thread as
    // soon as the wait lets go of the mutex.
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return stopping_ || chunksOpen_ || chunkBudget_ > 0; });
    --waiting_;
    // Stopping wins over released chunks and uses none of the budget; false makes the body's
    // provider give up.
    if (stopping_)
        return false;
    if (!chunksOpen_)
        --chunkBudget_;
    return true;
}

uint64_t ImageHost::requestCount(std::string_view target) const {
    std::lock_guard lock(mutex_);
    // Counts go by the whole target: "/a.jpg" and "/a.jpg?w=100" are counted apart.
    auto found = counts_.find(target);
    return found == counts_.end() ? 0 : found->second;
}

bool ImageHost::waitForRequestCount(std::string_view target, uint64_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        auto found = counts_.find(target);
        return found != counts_.end() && found->second >= count;
    });
}

std::optional<base::Bytes> ImageHost::picture(std::string_view target) {
    const size_t mark = target.find('?');
    std::string path(target.substr(0, mark));
    const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
    // Only the path is replaced. The query stays, so its w and h still set the size of the
    // drawing.
    if (path == "/gn") {
        const auto named = resizedHeadPath(query);
        if (!named)
            return std::nullopt;
        path = *named;
    }
    // Asked before anything is drawn, so an upload wins over the picture its path would otherwise
    // give.
    if (uploaded_) {
        if (auto bytes = uploaded_(path))
            return bytes;
        // The client's resized copies of an upload are the upload itself: what was sent is what is seen.
        if (const auto original = originalOfResized(path)) {
            if (auto bytes = uploaded_(*original))
                return bytes;
        }
    }
    if (auto package = SplashPackages::packageFor(path))
        return package;
    // Tested before the extension, so it works for any name; the -1 leaves out the array's closing
    // zero byte.
    if (lower(path).find("broken") != std::string::npos)
        return base::Bytes(std::begin(kBrokenPicture), std::end(kBrokenPicture) - 1);
    // An empty value is still a value: the reply is a 200 without a body, not a 404.
    if (lower(path).find("empty") != std::string::npos)
        return base::Bytes();
    const auto kind = kindOf(path);
    if (!kind)
        return std::nullopt;
    // A verification picture is as wide as the login screen shows it, at twice its points.
    const bool captcha = path.starts_with("/captcha/");
    const int width = sideOf(query, "w", captcha ? kCaptchaWidth : kDefaultWidth);
    const int height = sideOf(query, "h", captcha ? kCaptchaHeight : kDefaultHeight);
    // Built from the sides after fallback and cap, so other query parameters make no second copy:
    // "/photo/1.jpg?w=640&h=480&x=1" gives "/photo/1.jpg#640x480".
    const std::string key = path + "#" + std::to_string(width) + "x" + std::to_string(height);
    {
        // Held for the lookup alone: drawing runs without the mutex and does not hold up other
        // requests.
        std::lock_guard lock(mutex_);
        if (auto found = pictures_.find(key); found != pictures_.end())
            return found->second;
    }
    // A verification picture shows this stand-in's code; every other one is drawn from its path and size alone.
    if (!captcha) {
        if (const auto drawn = drawnPicture(key))
            return *drawn;
    }
    // Members' head photos look like portraits; their photos, albums' covers, groups', pages' and shops' pictures
    // like landscapes; every other picture keeps the pattern that shows a wrong row.
    // A resized copy is the same picture, and so is every size of a member's head ("_head", "_tiny", "_main",
    // "_large"): a member's head has one colour wherever it shows.
    const uint32_t seed = PictureMaker::seedOf(headOf(originalOfResized(path).value_or(path)));
    const auto under = [&path](std::string_view folder) { return path.starts_with(folder); };
    const IconLook* icon = iconFor(path);
    // A member's card code ("/qrcode/profile/<id>.png"): the card link the client draws, on the client's
    // default mobile web host.
    const auto code = [&]() -> std::optional<std::vector<uint8_t>> {
        const std::string_view prefix = "/qrcode/";
        // kindOf() has already found an extension in the last part, so the dot exists and lies
        // behind the prefix. "/qrcode/profile/7.png" gives a link ending in "profile/7".
        const size_t dot = path.rfind('.');
        const std::string link = "http://m.kelvor.com/qr/" + path.substr(prefix.size(), dot - prefix.size());
        return PictureMaker::makeCode(*kind, std::min(width, height), link);
    };
    // A member's verification picture ("/captcha/<id>.jpg"): the code the member must type.
    const std::string verifyCode =
        captcha && verifyCodes_
            ? verifyCodes_(std::strtoull(path.c_str() + std::string_view("/captcha/").size(), nullptr, 10))
            : std::string();
    // The order decides: without a code, a verification path falls through to the later cases and
    // ends as the plain pattern. code() runs only in its own branch, where the prefix it cuts off
    // is known to be there.
    auto bytes = under("/qrcode/")     ? code()
                 : !verifyCode.empty() ? PictureMaker::makeCaptcha(*kind, width, height, verifyCode)
                 : icon ? PictureMaker::makeIcon(*kind, width, height, icon->glyph, icon->background, icon->colour)
                 : under("/head/") ? PictureMaker::makePortrait(*kind, width, height, seed)
                 : under("/feed/") || under("/photo/") || under("/ads/") || under("/hot/") || under("/share/") ||
                         under("/group/") || under("/album/") || under("/page/") || under("/nearby/")
                     ? PictureMaker::makeScene(*kind, width, height, seed)
                     : PictureMaker::make(*kind, width, height, seed);
    if (!bytes)
        return std::nullopt;
    if (!captcha) {
        keepDrawnPicture(key, *bytes);
        return bytes;
    }
    std::lock_guard lock(mutex_);
    // If two requests drew the same picture at once, emplace keeps the first and both get those
    // bytes.
    return pictures_.emplace(key, std::move(*bytes)).first->second;
}

// Set this before the listener's threads are joined: a slow body blocks its worker in
// waitForChunk() until chunks are released or stopping is set.
void ImageHost::setStopping(bool stopping) {
    {
        std::lock_guard lock(mutex_);
        stopping_ = stopping;
    }
    changed_.notify_all();
}

void ImageHost::handle(const httplib::Request& request, httplib::Response& response) {
    {
        // Counted before the reply is made, so waitForRequestCount() can return while the picture
        // is still being drawn.
        std::lock_guard lock(mutex_);
        ++counts_[request.target];
    }
    changed_.notify_all();
    ReceivedRequest received;
    received.endpoint = Endpoint::Image;
    received.httpMethod = request.method;
    received.target = request.target;
    received.path = request.path;
    received.headers.assign(request.headers.begin(), request.headers.end());
    const uint64_t sequence = log_.append(std::move(received));

    const std::optional<ImageFault> fault = takeFault(request.path);
    // A NotFound fault skips the drawing and takes the same way out as a path that names no
    // picture.
    std::optional<base::Bytes> bytes = fault == ImageFault::NotFound ? std::nullopt : picture(request.target);
    int status = bytes ? 200 : 404;
    if (fault == ImageFault::DropConnection) {
        // No reply reaches the client, so the log gets 0 in place of an HTTP status.
        status = 0;
        HttpListener::dropConnection(request);
    } else if (!bytes) {
        response.status = 404;
        response.set_content(kNotFoundPage, "text/html");
    } else {
        const auto kind = kindOf(request.path);
        const std::string type = kind ? mimeTypeOf(*kind) : "application/octet-stream";
        // The providers below run after this method has returned, so they share ownership of the
        // bytes.
        auto shared = std::make_shared<const base::Bytes>(std::move(*bytes));
        if (fault == ImageFault::TruncatedBody) {
            // Content-Length of the whole picture, half of it written; the provider's false closes the connection.
            response.set_content_provider(
                shared->size(), type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
                    // Of 1001 bytes, 500 are written while 1001 are announced.
                    const size_t half = shared->size() / 2;
                    if (offset < half)
                        sink.write(reinterpret_cast<const char*>(shared->data()) + offset, half - offset);
                    return false;
                });
        } else if (fault == ImageFault::SlowBody) {
            // Rounded up so that kSlowChunks pieces are enough: if it were 4, 10 bytes would go as
            // 3, 3, 3 and 1. The minimum of 1 covers an empty picture.
            const size_t chunk = std::max<size_t>(1, (shared->size() + kSlowChunks - 1) / kSlowChunks);
            response.set_content_provider(
                shared->size(), type, [this, shared, chunk](size_t offset, size_t, httplib::DataSink& sink) {
                    if (!waitForChunk())
                        return false;
                    const size_t length = std::min(chunk, shared->size() - offset);
                    sink.write(reinterpret_cast<const char*>(shared->data()) + offset, length);
                    return true;
                });
        } else {
            response.set_content(reinterpret_cast<const char*>(shared->data()), shared->size(), type);
        }
    }
    // httplib writes the body after the handler returns, so a slow or truncated picture is logged
    // as 200 before its bytes go out.
    log_.update(sequence, [status](ReceivedRequest& logged) { logged.status = status; });
}

} // namespace server
