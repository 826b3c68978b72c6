#pragma once
// A loopback host whose replies are far larger than any the client takes, made as they are sent so that the
// host itself holds almost nothing: "/plain/<n>" streams n bytes without announcing a length (the body ends as
// the connection closes: the listener compresses a chunked reply of a text type, seconds of CPU a gigabyte),
// "/announced/<n>" announces and streams n bytes, "/gzip/<n>" streams a gzip body that inflates to n zero
// bytes (a few KB per MB). sent() counts the body bytes that left the host, so a test sees how soon the
// client gave up.

#include "server/HttpListener.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

class OversizedReplies {
public:
    static constexpr size_t kPiece = 64 * 1024;

    OversizedReplies()
        : listener_(
              "oversized", [this](httplib::Server& server) { routes(server); }, 4) {
        EXPECT_TRUE(listener_.start("127.0.0.1", 0));
    }
    ~OversizedReplies() { listener_.stop(); }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
    }
    uint64_t sent() const { return sent_.load(); }

private:
    static uint64_t sizeOf(const httplib::Request& request) { return std::stoull(request.matches[1].str()); }

    bool write(httplib::DataSink& sink, const char* data, size_t size) {
        if (!sink.write(data, size)) {
            return false;
        }
        sent_ += size;
        return true;
    }

    // `size` bytes of 'x' in pieces, until the client goes.
    bool stream(uint64_t size, httplib::DataSink& sink) {
        const std::string piece(kPiece, 'x');
        for (uint64_t left = size; left > 0;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
            if (!write(sink, piece.data(), n)) {
                return false;
            }
            left -= n;
        }
        return true;
    }

    // `size` zero bytes deflated into gzip framing piece by piece, each output written at once.
    bool bomb(uint64_t size, httplib::DataSink& sink) {
        z_stream z{};
        if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
            return false;
        }
        std::vector<unsigned char> zeros(kPiece, 0);
        std::vector<unsigned char> out(kPiece);
        bool ok = true;
        for (uint64_t left = size; ok;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
            left -= n;
            z.next_in = zeros.data();
            z.avail_in = static_cast<uInt>(n);
            const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
            int result = Z_OK;
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                result = deflate(&z, flush);
                const size_t produced = out.size() - z.avail_out;
                if (produced > 0 && !write(sink, reinterpret_cast<const char*>(out.data()), produced)) {
                    ok = false;
                }
            } while (ok && z.avail_out == 0);
            if (flush == Z_FINISH) {
                ok = ok && result == Z_STREAM_END;
                break;
            }
        }
        deflateEnd(&z);
        return ok;
    }

    void routes(httplib::Server& server) {
        server.Get(R"(/plain/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_content_provider("text/html", [this, size = sizeOf(request)](size_t, httplib::DataSink& sink) {
                if (stream(size, sink)) {
                    sink.done();
                }
                return true;
            });
        });
        server.Get(R"(/announced/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            const uint64_t size = sizeOf(request);
            response.set_content_provider(static_cast<size_t>(size), "text/html",
                                          [this, size](size_t offset, size_t, httplib::DataSink& sink) {
                                              return offset == 0 && stream(size, sink);
                                          });
        });
        server.Get(R"(/gzip/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content_provider("application/json",
                                          [this, size = sizeOf(request)](size_t, httplib::DataSink& sink) {
                                              if (bomb(size, sink)) {
                                                  sink.done();
                                              }
                                              return true;
                                          });
        });
    }

    std::atomic<uint64_t> sent_{0};
    server::HttpListener listener_;
};

} // namespace nettest
