/*
 * Checks the message format shared by a client and its helper process, in both directions.
 * Well-formed messages are encoded, sent through a socket pair and decoded, then compared field by
 * field. Malformed ones are made by altering the bytes, descriptor or seals of a good packet and
 * handing it straight to the decoder, which has to refuse it as a whole. Decoding also depends on
 * which side is reading, as a message meant for one side is not accepted by the other.
 */
#include "platform/web/engine/HelperProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace web::engine;

// Through a real socket pair, as the two processes talk.
base::Result<wire::Message> roundTrip(const wire::Message& message, wire::Reader reader) {
    int fds[2];
    // SOCK_SEQPACKET keeps message boundaries, so one receive takes exactly one sent packet. The
    // kernel buffers it, which lets a single thread send first and receive afterwards.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
    auto packet = wire::encode(message);
    EXPECT_TRUE(packet);
    EXPECT_EQ(wire::send(fds[0], *packet), wire::Io::Done);
    wire::Packet received;
    EXPECT_EQ(wire::receive(fds[1], received), wire::Io::Done);
    // Both sockets are closed before decoding, so everything the message needs, a passed
    // descriptor included, must already be in `received`.
    close(fds[0]);
    close(fds[1]);
    return wire::decode(std::move(received), reader);
}

// Puts back the leading zero byte that the callers strip with begin() + 1. They can then edit the
// message itself, with offsets counted from its type.
wire::Packet inlinePacket(std::vector<uint8_t> message) {
    wire::Packet packet;
    packet.bytes.push_back(0);
    packet.bytes.insert(packet.bytes.end(), message.begin(), message.end());
    return packet;
}

TEST(HelperProtocolTest, CallsAndEventsArriveWhole) {
    wire::Message load{.type = wire::Type::LoadUri, .page = 7, .text = "http://m.kelvor.test/页面?a=1"};
    // The second header has an empty value, which must arrive as empty and not be dropped.
    load.headers = {{"Cookie", "t=1"}, {"Referer", ""}};
    const auto gotLoad = roundTrip(load, wire::Reader::Helper);
    ASSERT_TRUE(gotLoad);
    EXPECT_EQ(gotLoad->page, 7u);
    EXPECT_EQ(gotLoad->text, load.text);
    EXPECT_EQ(gotLoad->headers, load.headers);

    wire::Message decide{.type = wire::Type::Event, .page = 3};
    decide.event.kind = PageEvent::Kind::Decide;
    decide.event.load = 4;
    decide.event.id = 9;
    decide.event.uri = "tes://flush";
    decide.event.navigationType = 0;
    decide.event.userGesture = true;
    decide.event.mainFrame = true;
    const auto gotDecide = roundTrip(decide, wire::Reader::Client);
    ASSERT_TRUE(gotDecide);
    EXPECT_EQ(gotDecide->event.kind, PageEvent::Kind::Decide);
    EXPECT_EQ(gotDecide->event.load, 4u);
    EXPECT_EQ(gotDecide->event.id, 9u);
    EXPECT_EQ(gotDecide->event.uri, "tes://flush");
    EXPECT_TRUE(gotDecide->event.userGesture);
    // `redirect` is never set, so it shows that the flags around it are not mixed up.
    EXPECT_FALSE(gotDecide->event.redirect);
    EXPECT_TRUE(gotDecide->event.mainFrame);

    // A strip's pixels come in shared memory beside the message.
    wire::Message strip{.type = wire::Type::Event, .page = 3};
    strip.event.kind = PageEvent::Kind::Strip;
    strip.event.top = 256;
    strip.event.height = 2;
    strip.event.pixelWidth = 3;
    strip.event.pixelHeight = 4;
    std::vector<uint8_t> pixels(3 * 4 * 4);
    // The 48 bytes are 3 x 4 pixels of 4 bytes. Multiplying by 7 makes them all different even
    // where the value wraps past 255, so a shifted or swapped byte would show.
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = uint8_t(i * 7);
    }
    strip.event.pixels = pixels;
    const auto gotStrip = roundTrip(strip, wire::Reader::Client);
    ASSERT_TRUE(gotStrip);
    ASSERT_TRUE(gotStrip->event.pixelsHeld);
    EXPECT_TRUE(std::ranges::equal(gotStrip->event.pixels, pixels));
    EXPECT_EQ(gotStrip->event.top, 256);

    // A message longer than a packet, a page's text or a picture for the cache, goes in a memfd.
    wire::Message answer{.type = wire::Type::CacheAnswer, .id = 12, .flag = true, .text2 = "image/png"};
    answer.body.assign(3 * wire::kInline, 0xAB);
    const auto packet = wire::encode(answer);
    ASSERT_TRUE(packet);
    // The body travels behind the descriptor, leaving under 16 bytes in the packet itself.
    EXPECT_GE(packet->fd, 0);
    EXPECT_LT(packet->bytes.size(), 16u);
    const auto gotAnswer = roundTrip(answer, wire::Reader::Helper);
    ASSERT_TRUE(gotAnswer);
    EXPECT_EQ(gotAnswer->body, answer.body);
    EXPECT_EQ(gotAnswer->text2, "image/png");
}

TEST(HelperProtocolTest, AMalformedMessageIsRefusedWhole) {
    const auto running = wire::encode({.type = wire::Type::Running, .page = 1, .flag = true});
    ASSERT_TRUE(running);
    const std::vector<uint8_t> good(running->bytes.begin() + 1, running->bytes.end());
    // The unaltered message is accepted, so each refusal below comes from the one change made to
    // it.
    ASSERT_TRUE(wire::decode(inlinePacket(good), wire::Reader::Client));

    auto truncated = good;
    truncated.pop_back();
    auto trailing = good;
    trailing.push_back(0);
    auto badFlag = good;
    // The flag is the message's last byte and was 1; a value of 2 must not pass for true.
    badFlag.back() = 2;
    auto unknownType = good;
    unknownType[0] = 0x63;
    wire::Message decide{.type = wire::Type::Event, .page = 1};
    decide.event.kind = PageEvent::Kind::Decide;
    decide.event.mainFrame = true;
    const auto decidePacket = wire::encode(decide);
    ASSERT_TRUE(decidePacket);
    std::vector<uint8_t> badFrameFlag(decidePacket->bytes.begin() + 1, decidePacket->bytes.end());
    ASSERT_EQ(badFrameFlag.back(), 1) << "the frame flag travels last";
    badFrameFlag.back() = 2;
    const auto hello = wire::encode({.type = wire::Type::Hello, .text = "x"});
    ASSERT_TRUE(hello);
    // Eight 0xFF bytes make the largest 64-bit length. A bounds check that added it to an offset
    // would wrap round and let it through.
    std::vector<uint8_t> hugeText(hello->bytes.begin() + 1, hello->bytes.end());
    // The text's length, after the type and the page.
    std::memset(hugeText.data() + 16, 0xFF, 8);
    const struct {
        const char* what;
        std::vector<uint8_t> message;
        wire::Reader reader;
    } cases[] = {
        {"cut short", truncated, wire::Reader::Client},
        {"bytes left over", trailing, wire::Reader::Client},
        {"a flag that is neither", badFlag, wire::Reader::Client},
        {"a decision's frame flag that is neither", badFrameFlag, wire::Reader::Client},
        {"an unknown type", unknownType, wire::Reader::Client},
        {"a text longer than the message", hugeText, wire::Reader::Client},
        {"the helper's message read by the helper", good, wire::Reader::Helper},
        {"nothing", {}, wire::Reader::Client},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(wire::decode(inlinePacket(c.message), c.reader)) << c.what;
    }

    // A strip whose pixels are missing, or of another size than it says.
    wire::Message strip{.type = wire::Type::Event, .page = 1};
    strip.event.kind = PageEvent::Kind::Strip;
    strip.event.height = 1;
    strip.event.pixelWidth = 2;
    strip.event.pixelHeight = 2;
    // 2 x 2 pixels of 4 bytes each make the 16 that the strip announces.
    const std::vector<uint8_t> sixteen(16);
    strip.event.pixels = sixteen;
    auto packet = wire::encode(strip);
    ASSERT_TRUE(packet);
    wire::Packet bare;
    bare.bytes = packet->bytes;
    EXPECT_FALSE(wire::decode(std::move(bare), wire::Reader::Client)) << "no pixels";
    wire::Packet shrunk;
    shrunk.bytes = packet->bytes;
    shrunk.fd = memfd_create("short", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // The size is set before sealing, because F_SEAL_GROW would forbid it afterwards. With all
    // three seals in place, only the 8 missing bytes can be the reason for refusal.
    ASSERT_EQ(ftruncate(shrunk.fd, 8), 0);
    ASSERT_EQ(fcntl(shrunk.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE), 0);
    EXPECT_FALSE(wire::decode(std::move(shrunk), wire::Reader::Client)) << "too few pixels";
    // Pixels the helper could still cut short under the client (a fault) or change are not taken.
    for (const int seals : {0, F_SEAL_SHRINK, F_SEAL_WRITE}) {
        wire::Packet unsealed;
        unsealed.bytes = packet->bytes;
        unsealed.fd = memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        // The size is right this time, so only the seals are at fault: none, or just one of shrink
        // and write.
        ASSERT_EQ(ftruncate(unsealed.fd, 16), 0);
        ASSERT_EQ(fcntl(unsealed.fd, F_ADD_SEALS, seals), 0);
        EXPECT_FALSE(wire::decode(std::move(unsealed), wire::Reader::Client)) << "pixels sealed only " << seals;
    }
    // The untouched packet is accepted. It comes last because decoding consumes it, and the cases
    // above copy its bytes.
    EXPECT_TRUE(wire::decode(std::move(*packet), wire::Reader::Client));

    strip.event.pixelWidth = wire::kMaxStripSide + 1;
    // Two rows of 4 bytes a pixel need 8 bytes per column, so the pixels match the stated size and
    // only the side limit is broken. Encoding still succeeds; the limit is the reader's to
    // enforce.
    const std::vector<uint8_t> wideRows(size_t(strip.event.pixelWidth) * 8);
    strip.event.pixels = wideRows;
    auto wide = wire::encode(strip);
    ASSERT_TRUE(wide);
    EXPECT_FALSE(wire::decode(std::move(*wide), wire::Reader::Client)) << "wider than any strip";
}

} // namespace
