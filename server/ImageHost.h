#pragma once
// The image host of the stand-in: every "{img}" picture of the world, and any other picture path a test
// names, drawn and encoded on first request (PictureMaker) and served with its Content-Length. What a path
// gets follows its name:
//
//   *.jpg, *.jpeg                JPEG          *.png       PNG
//   *.gif                        GIF           *animated*.gif   a GIF of two frames
//   *.webp                       lossy WebP in the simple layout ("VP8 ")
//   *lossless*.webp              lossless WebP ("VP8L")
//   *alpha*.webp                 extended WebP with an alpha chunk ("VP8X")
//   *animated*.webp              extended WebP with two frames ("VP8X")
//   *broken*                     "200 OK" with bytes that are no picture
//   *empty*                      "200 OK" with no bytes at all
//   anything else                404
//
// A path a member uploaded to is served with the uploaded bytes, whatever the query, and so are the client's
// resized addresses of it ("<folder>/p/m2w300h300q70lt_<name>", ".webp" after it or not).
//
// The query "w=<pixels>&h=<pixels>" sets the size (default 160 x 120, at most 4096 a side); "@2x" names are
// drawn as named, the scale is the client's business.
//
// Switches for the next requests of a path (or of any path): a slow body that leaves only as the test
// releases its chunks, a truncated body, a 404 and a dropped connection. Every request is counted per target
// (path and query) and logged in the server's RequestLog with Endpoint::Image.

#include "server/RequestLog.h"

#include "platform/base/Value.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// The stand-in's users see only these names; the hosts' sources include the library itself.
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace server {

enum class ImageFault {
    SlowBody,      // the head at once, then the body in kSlowChunks pieces, each waiting for releaseChunks()
    TruncatedBody, // Content-Length of the whole picture, half of it sent, then the connection closed
    NotFound,      // 404 with a short HTML body
    DropConnection // the connection closed without a reply (curl retries a reused connection once: use times 2)
};

class ImageHost {
public:
    static constexpr int kSlowChunks = 4;
    static constexpr int kDefaultWidth = 160;
    static constexpr int kDefaultHeight = 120;
    static constexpr int kCaptchaWidth = 148;
    static constexpr int kCaptchaHeight = 64;
    static constexpr int kForever = -1;

    explicit ImageHost(RequestLog& log);

    void install(httplib::Server& server);

    // The bytes uploaded to a path, looked up before anything is drawn.
    using UploadedLookup = std::function<std::optional<base::Bytes>(std::string_view path)>;
    void setUploaded(UploadedLookup lookup);
    // The sign-in verification code of a member ("/captcha/<id>.jpg" draws it); empty when none.
    using CodeLookup = std::function<std::string(uint64_t uid)>;
    void setVerifyCodes(CodeLookup lookup);

    // path: "/head/200000001_head.jpg" (no query; every query of it), or empty for any request.
    void failNext(std::string_view path, ImageFault fault, int times = 1);
    void failAlways(std::string_view path, ImageFault fault) { failNext(path, fault, kForever); }
    void clearFaults();

    // Lets `count` more chunks of slow bodies leave (shared by every slow body, in arrival order).
    void releaseChunks(int count = 1);
    // Lets every chunk of slow bodies leave, now and until clearFaults().
    void releaseAllChunks();
    // Waits until at least `count` slow bodies are waiting for a chunk; false when the time-out passes first.
    bool waitForWaitingChunks(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Requests received for a target, as sent ("/a.jpg?w=10&h=10").
    uint64_t requestCount(std::string_view target) const;
    bool waitForRequestCount(std::string_view target, uint64_t count,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The bytes the host serves for a target; nothing for a 404.
    std::optional<base::Bytes> picture(std::string_view target);

    // While stopping, slow bodies end at once (their connections close).
    void setStopping(bool stopping);

private:
    struct Rule {
        std::string path;
        ImageFault fault;
        int remaining;
    };

    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<ImageFault> takeFault(std::string_view path);
    // Blocks the request thread until a chunk may leave; false when the server stops.
    bool waitForChunk();

    RequestLog& log_;
    UploadedLookup uploaded_;
    CodeLookup verifyCodes_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Rule> rules_;
    std::map<std::string, uint64_t, std::less<>> counts_;
    std::map<std::string, base::Bytes, std::less<>>
        pictures_; // verification pictures, drawn with this stand-in's codes
    int64_t chunkBudget_ = 0;
    bool chunksOpen_ = false;
    size_t waiting_ = 0;
    bool stopping_ = false;
};

} // namespace server
