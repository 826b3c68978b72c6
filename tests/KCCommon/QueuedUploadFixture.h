#pragma once
// The queued photo and voice posts against the stand-in server: the send-queue fixture (server, member signed
// in, queue, recording notice window and photo upload manager) plus what reached a post's callbacks and what
// the server kept of its parts.

#include "tests/KCCommon/SendQueueFixture.h"

#include "KCCommon/KCError.h"

#include "platform/gfx/Image.h"
#include "platform/gfx/ImageEncoder.h"
#include "server/RequestLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace uploadtest {

struct Outcome {
    int replies = 0;
    int errors = 0;
    base::Value reply;
    std::optional<KCError> error;
};

class QueuedUploadFixture : public sendqueuetest::SendQueueFixture {
protected:
    using Names = std::set<std::string>;

    // A small opaque picture with some detail, so that its JPEG is not trivial.
    static gfx::ImagePtr photo(int width = 64, int height = 48) {
        auto bitmap = gfx::Bitmap::create(width, height, true);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bitmap->row(y)[x] = gfx::pixel::argb(255, (x * 4) & 0xff, (y * 5) & 0xff, ((x ^ y) * 3) & 0xff);
            }
        }
        return gfx::Image::create(bitmap);
    }
    static base::Bytes jpeg(const gfx::ImagePtr& image, double quality) {
        return gfx::ImageEncoder::jpeg(*image, quality).value_or(base::Bytes());
    }
    static std::string text(const base::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    // Installs recording callbacks on a post (either kind).
    template <class Post, class SetReply> static std::shared_ptr<Outcome> listen(Post& post, SetReply setReply) {
        auto outcome = std::make_shared<Outcome>();
        (post.*setReply)([outcome](const base::Value& reply) {
            ++outcome->replies;
            outcome->reply = reply;
        });
        post.setOnError([outcome](const KCError& error) {
            ++outcome->errors;
            outcome->error = error;
        });
        return outcome;
    }

    // The latest request of the method that the server received.
    server::ReceivedRequest sent(std::string_view method) {
        auto request = server.log().last(method);
        EXPECT_TRUE(request) << method;
        return request.value_or(server::ReceivedRequest());
    }
    static Names fieldNames(const server::ReceivedRequest& request) {
        Names names;
        for (const auto& [name, value] : request.params.entries()) {
            names.insert(name);
        }
        return names;
    }
    static Names commonFieldsAnd(std::initializer_list<std::string> more) {
        Names names{"api_key", "call_id", "client_info", "v", "session_key", "format", "sig"};
        names.insert(more.begin(), more.end());
        return names;
    }
};

} // namespace uploadtest
