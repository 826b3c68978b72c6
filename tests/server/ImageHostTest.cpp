#include "tests/server/StandInFixture.h"

#include "server/ApiSignature.h"
#include "server/VoiceHost.h"
#include "server/World.h"

#include "platform/gfx/JpegCodec.h"
#include "platform/gfx/PngCodec.h"
#include "platform/gfx/QRCode.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace servertest {
namespace {

class ImageHostTest : public StandInFixture {
protected:
    // The target brings its own leading slash and may carry a query; imageUrl() ends without a
    // slash.
    std::string url(const std::string& target) const { return server.imageUrl() + target; }
    // The very object that answers the HTTP requests, so faults set and counts read here concern
    // the fetches made through url().
    server::ImageHost& host() { return server.imageHost(); }
};

// The first bytes of each format, and where the layouts of WebP differ.
TEST_F(ImageHostTest, ServesEachFormatByName) {
    struct Case {
        std::string target;
        std::string type;
        std::string start; // the signature at offset 0
        // The eight bytes from offset 8: the form type "WEBP" and the name of the first chunk.
        // Bytes 4 to 7 hold the RIFF size, which differs by picture and is not compared. Empty for
        // the other formats.
        std::string webpChunk;
    };
    const Case cases[] = {
        {"/head/200000001_head.jpg", "image/jpeg", "\xFF\xD8\xFF", ""},
        {"/vip/level1.png", "image/png", "\x89PNG\r\n\x1A\n", ""},
        {"/t/still.gif", "image/gif", "GIF89a", ""},
        {"/t/animated.gif", "image/gif", "GIF89a", ""},
        {"/t/photo.webp", "image/webp", "RIFF", "WEBPVP8 "},
        {"/t/lossless.webp", "image/webp", "RIFF", "WEBPVP8L"},
        {"/t/alpha.webp", "image/webp", "RIFF", "WEBPVP8X"},
        {"/t/animated.webp", "image/webp", "RIFF", "WEBPVP8X"},
        {"/t/icon@2x.png?w=64&h=64", "image/png", "\x89PNG\r\n\x1A\n", ""},
    };
    for (const Case& test : cases) {
        HttpReply reply = http.get(url(test.target));
        // Stops at a failed fetch, since substr(8, 8) below throws on a body shorter than eight
        // bytes.
        ASSERT_EQ(reply.status, 200) << test.target;
        EXPECT_EQ(reply.header("Content-Type"), test.type) << test.target;
        EXPECT_TRUE(reply.body.starts_with(test.start)) << test.target;
        if (!test.webpChunk.empty()) {
            EXPECT_EQ(reply.body.substr(8, 8), test.webpChunk) << test.target;
        }
        // Asked with the same query as the fetch, because the size in it is part of what gets
        // drawn.
        const auto expected = host().picture(test.target);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(reply.body, std::string(expected->begin(), expected->end())) << "the same bytes every time";
    }
    // A PNG's IHDR carries its size: width and height follow "IHDR" as 32-bit big-endian numbers.
    const std::string sized = http.get(url("/t/icon@2x.png?w=64&h=48")).body;
    // Eight signature bytes, four of chunk length and four of "IHDR" put the width at offset 16.
    // 0x40 is 64 and 0x30 is 48. The explicit length 8 is needed because the literal starts with a
    // zero byte, where a plain conversion would end.
    EXPECT_EQ(sized.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x30", 8));
    // Animations announce their looping; stills do not.
    EXPECT_NE(http.get(url("/t/animated.gif")).body.find("NETSCAPE2.0"), std::string::npos);
    // The NETSCAPE2.0 application extension is the GIF block that holds the loop count.
    EXPECT_EQ(http.get(url("/t/still.gif")).body.find("NETSCAPE2.0"), std::string::npos);
    EXPECT_NE(http.get(url("/t/animated.webp")).body.find("ANIM"), std::string::npos);
    EXPECT_NE(http.get(url("/t/alpha.webp")).body.find("ALPH"), std::string::npos);

    // The broken picture arrives with status 200 and lacks the JPEG start marker, so a client can
    // notice it only by looking at the body.
    HttpReply broken = http.get(url("/t/broken.jpg"));
    EXPECT_EQ(broken.status, 200);
    EXPECT_FALSE(broken.body.starts_with("\xFF\xD8"));
    EXPECT_EQ(http.get(url("/t/readme.txt")).status, 404);
}

// A member's card code reads back as the card link, with a white quiet zone around it.
TEST_F(ImageHostTest, ACardCodeReadsAsTheCardLink) {
    const std::string body = http.get(url("/qrcode/profile/200000002.png?w=200&h=200")).body;
    // The span only views the body, so the string has to stay alive through the decoding.
    const auto decoded = gfx::PngCodec::decode(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    ASSERT_TRUE(decoded.bitmap) << body.size();
    EXPECT_EQ(decoded.bitmap->width(), 200);
    EXPECT_EQ(gfx::QRCode::read(*decoded.bitmap), "http://m.kelvor.com/qr/profile/200000002");
    // Two opposite corners, then points 8 pixels in from the left edge and from the bottom one
    // (199 - 191 = 8). The mask drops alpha, so only the colour has to be white.
    for (const auto& [x, y] : {std::pair{0, 0}, {199, 199}, {8, 100}, {100, 191}}) {
        EXPECT_EQ(decoded.bitmap->pixel(x, y) & 0xFFFFFFu, 0xFFFFFFu) << x << "," << y;
    }
}

// Head photos are portraits: a light figure in the middle on a member's own background colour.
TEST_F(ImageHostTest, HeadPhotosShowAFigureOnTheMembersOwnColour) {
    // Uses EXPECT because the ASSERT macros return without a value, which a lambda returning a
    // bitmap can't do. Callers therefore assert the bitmap themselves before reading pixels.
    const auto decode = [&](const std::string& target) {
        const std::string body = http.get(url(target)).body;
        auto decoded = gfx::JpegCodec::decode(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
        EXPECT_TRUE(decoded.complete()) << target;
        return decoded.bitmap;
    };
    // Sum of the three colour channels, from 0 for black to 765 for white; alpha is left out.
    const auto brightness = [](uint32_t argb) { return ((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff); };
    const auto first = decode("/head/200000001_head.jpg?w=100&h=100");
    const auto second = decode("/head/200000002_head.jpg?w=100&h=100");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->width(), 100);
    for (const auto& head : {first, second}) {
        // Thresholds rather than exact colours, since JPEG is lossy: the figure must average above
        // 235 a channel (sum 705) and the ground below 230 (sum 690).
        EXPECT_GT(brightness(head->pixel(50, 40)), 3 * 235) << "the head";
        EXPECT_GT(brightness(head->pixel(50, 95)), 3 * 235) << "the shoulders";
        EXPECT_LT(brightness(head->pixel(5, 5)), 3 * 230) << "the background";
    }
    EXPECT_NE(first->pixel(5, 5), second->pixel(5, 5)) << "each member has a colour of their own";
    // The file name has a prefix before the member's usual one, while the query asks for 100 by
    // 100 as before, so the same pixel can be compared directly.
    const auto resized = decode("/head/p/m3w150h150q85lt_200000001_head.jpg?w=100&h=100");
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->pixel(5, 5), first->pixel(5, 5)) << "a resized copy is the same picture";
    // The lists, the chats and the home ask for the member's head in its other sizes.
    for (const std::string size : {"tiny", "main", "large"}) {
        const auto other = decode("/head/200000001_" + size + ".jpg?w=100&h=100");
        ASSERT_TRUE(other) << size;
        EXPECT_EQ(other->pixel(5, 5), first->pixel(5, 5)) << size;
    }

    // Posted photos, albums' covers, pages' heads and shops' pictures are landscapes: a sky above darker hills.
    for (const std::string target :
         {"/feed/1.jpg?w=120&h=90", "/photo/2.jpg?w=120&h=90", "/feed/3.jpg?w=120&h=90", "/album/4.jpg?w=120&h=90",
          "/page/600100001_head.jpg?w=120&h=90", "/nearby/offer_9001.jpg?w=120&h=90"}) {
        const auto photo = decode(target);
        ASSERT_TRUE(photo);
        // Column 60 is the middle of the 120 pixels, and rows 4 and 86 lie near the top and the
        // bottom of the 90. The margin of 60 in the sum is 20 a channel on average.
        EXPECT_GT(brightness(photo->pixel(60, 4)), brightness(photo->pixel(60, 86)) + 60) << target;
    }
}

// The head resizer's address names a member by id, or a picture by its path; one without a picture is not found.
TEST_F(ImageHostTest, TheHeadResizerServesTheHeadItNames) {
    struct Case {
        std::string target;
        // The direct address of the same head at the same size; both must answer with identical
        // bytes.
        std::string same;
    };
    for (const Case& c :
         {Case{"/gn?op=resize&w=50&h=50&p=200000002", "/head/200000002_head.jpg?w=50&h=50"},
          Case{"/gn?op=resize&w=100&h=100&p=head/200000003_head.jpg", "/head/200000003_head.jpg?w=100&h=100"}}) {
        const HttpReply reply = http.get(url(c.target));
        ASSERT_EQ(reply.status, 200) << c.target;
        EXPECT_EQ(reply.body, http.get(url(c.same)).body) << c.target;
    }
    // The first names no picture at all, and the second a path that climbs out with "..". Both get
    // 404 instead of a drawn picture.
    for (const std::string missing : {"/gn?op=resize&w=50&h=50", "/gn?op=resize&w=50&h=50&p=../secret.jpg"}) {
        EXPECT_EQ(http.get(url(missing)).status, 404) << missing;
    }
}

// Applications' icons and the member badge are glyphs of the icon font: light marks on the app's colour, a
// coloured crown on a clear ground; not the patterns every other picture gets.
TEST_F(ImageHostTest, AppIconsAndTheBadgeAreGlyphs) {
    const auto decode = [&](const std::string& target) {
        const std::string body = http.get(url(target)).body;
        auto decoded = gfx::PngCodec::decode(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
        EXPECT_TRUE(decoded.complete()) << target;
        return decoded.bitmap;
    };
    const auto alpha = [](uint32_t argb) { return argb >> 24; };
    // Visits each pixel once and returns how many pass the test; the bitmap is handed over as a
    // pointer.
    const auto count = [](const auto& bitmap, auto&& test) {
        int n = 0;
        for (int y = 0; y < bitmap->height(); ++y)
            for (int x = 0; x < bitmap->width(); ++x)
                n += test(bitmap->pixel(x, y)) ? 1 : 0;
        return n;
    };
    // Opaque pure white only, so the clear corners are not counted whatever colour they hold.
    const auto white = [](uint32_t argb) { return (argb & 0xffffff) == 0xffffff && (argb >> 24) == 0xff; };
    // Filled in the order of the targets, so entries 0 and 1 below are the games and music icons.
    std::vector<uint32_t> grounds;
    for (const std::string target : {"/apps/games.png?w=60&h=60", "/apps/music.png?w=60&h=60",
                                     "/app/farm.png?w=60&h=60", "/app/7c1e94d0_small.png?w=60&h=60"}) {
        const auto icon = decode(target);
        ASSERT_TRUE(icon) << target;
        EXPECT_EQ(alpha(icon->pixel(0, 0)), 0u) << target << ": rounded corners";
        // The middle of the top edge is clear of the rounded corners, so this pixel gives the
        // icon's ground colour.
        EXPECT_EQ(alpha(icon->pixel(30, 4)), 0xffu) << target;
        const int marks = count(icon, white);
        EXPECT_GT(marks, 60) << target << ": the glyph shows";
        // With 3600 pixels in all, the white marks must number between 61 and 1799: enough to be a
        // glyph, too few to be the ground.
        EXPECT_LT(marks, 60 * 60 / 2) << target;
        grounds.push_back(icon->pixel(30, 4));
    }
    EXPECT_NE(grounds[0], grounds[1]) << "each application has a colour of its own";

    const auto badge = decode("/vip/level1.png?w=32&h=32");
    ASSERT_TRUE(badge);
    EXPECT_EQ(alpha(badge->pixel(0, 0)), 0u);
    // 32 * 32 / 5 is 204 in whole numbers, so at least 205 pixels must be fully opaque.
    EXPECT_GT(count(badge, [&](uint32_t argb) { return alpha(argb) == 0xff; }), 32 * 32 / 5) << "a crown";
}

// The sign-in verification picture of 赵敏 shows her code: dark characters, one in each quarter of a pale
// picture as wide as the login screen shows it.
TEST_F(ImageHostTest, TheVerificationPictureDrawsTheMembersCode) {
    // The id is 2^32 + 101. Cut to 32 bits it would become 101, so this also shows that the whole
    // id gets through.
    const std::string body = http.get(url("/captcha/4294967397.jpg")).body;
    const auto decoded = gfx::JpegCodec::decode(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    ASSERT_TRUE(decoded.complete());
    const auto& picture = decoded.bitmap;
    ASSERT_EQ(picture->width(), server::ImageHost::kCaptchaWidth);
    ASSERT_EQ(picture->height(), server::ImageHost::kCaptchaHeight);
    const auto lightness = [](uint32_t argb) { return ((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff); };
    int pale = 0;
    // Parentheses make four zeros; braces would make a single element of value 4.
    std::vector<int> inkPerQuarter(4);
    for (int y = 0; y < picture->height(); ++y) {
        for (int x = 0; x < picture->width(); ++x) {
            const uint32_t shade = lightness(picture->pixel(x, y));
            // Pale means above 200 a channel on average, and ink below 110. Shades between them,
            // such as blurred edges of characters, count as neither.
            pale += shade > 600 ? 1 : 0;
            // Maps a column to its quarter: at a width of 100, x = 24 gives 0, 25 gives 1 and 99
            // gives 3. As x stays below the width, the index never reaches 4.
            inkPerQuarter[size_t(x * 4 / picture->width())] += shade < 330 ? 1 : 0;
        }
    }
    EXPECT_GT(pale, picture->width() * picture->height() / 2) << "a pale ground";
    for (size_t quarter = 0; quarter < 4; ++quarter) {
        EXPECT_GT(inkPerQuarter[quarter], 60) << "a character in quarter " << quarter;
    }
}

// Every stand-in of the process serves a drawn picture from the first drawing; a verification picture stays each
// stand-in's own, as its codes are.
TEST(ImageHostsOfOneProcess, ShareDrawnPicturesButNotVerificationPictures) {
    // Declared before the hosts that are given it, so it is destroyed after them.
    server::RequestLog log;
    server::ImageHost first(log);
    server::ImageHost second(log);
    // Both callbacks ignore the member's id, so for one path the codes differ only by the host
    // that is asked.
    first.setVerifyCodes([](uint64_t) { return std::string("AB12"); });
    second.setVerifyCodes([](uint64_t) { return std::string("XY89"); });
    for (const std::string target : {"/feed/shared.jpg?w=90&h=60", "/t/shared.png", "/head/7_head.jpg"}) {
        const auto drawn = first.picture(target);
        ASSERT_TRUE(drawn) << target;
        EXPECT_EQ(second.picture(target), drawn) << target;
    }
    const auto code = first.picture("/captcha/7.jpg");
    ASSERT_TRUE(code);
    EXPECT_NE(second.picture("/captcha/7.jpg"), code) << "the other stand-in's code";
    // Asked again after the second host drew the same path, to show that its picture did not
    // replace the first one's.
    EXPECT_EQ(first.picture("/captcha/7.jpg"), code);

    // An upload to a path is served in place of the drawing, by the stand-in that has it.
    second.setUploaded([](std::string_view path) {
        // An empty optional means there is no upload for the path, and the drawing is served.
        return path == "/t/shared.png" ? std::optional(base::Bytes{1, 2, 3}) : std::nullopt;
    });
    // This host has already served the drawing of that path above, so the upload must win even
    // over a picture known before.
    EXPECT_EQ(second.picture("/t/shared.png"), base::Bytes({1, 2, 3}));
    EXPECT_NE(first.picture("/t/shared.png"), base::Bytes({1, 2, 3}));
}

// The address of a head in an API answer must lead to this host and be fetchable as it stands.
TEST_F(ImageHostTest, WorldPicturesPointAtTheImageHost) {
    server::Session session = server.signIn(kXiaoming);
    base::Value own = json(callAs(session, "user/getInfo", {{"type", "16777215"}, {"head_url_switch", "31"}}));
    const std::string head(own["head_url"].asString().value_or(""));
    // The slash ends the match at the host's address, so a longer port number beginning with the
    // same digits would not pass.
    ASSERT_TRUE(head.starts_with(server.imageUrl() + "/")) << head;
    HttpReply picture = http.get(head);
    EXPECT_EQ(picture.status, 200);
    EXPECT_TRUE(picture.body.starts_with("\xFF\xD8\xFF"));
}

TEST_F(ImageHostTest, CountsRequestsPerTargetAndLogsThem) {
    http.get(url("/a.jpg"));
    http.get(url("/a.jpg"));
    http.get(url("/a.jpg?w=10&h=10"));
    // Counts go by the whole target, query included: the third fetch counts apart from the first
    // two.
    EXPECT_EQ(host().requestCount("/a.jpg"), 2u);
    EXPECT_EQ(host().requestCount("/a.jpg?w=10&h=10"), 1u);
    // A target nobody asked for counts as zero.
    EXPECT_EQ(host().requestCount("/b.jpg"), 0u);
    auto logged = server.lastRequest();
    ASSERT_TRUE(logged.has_value());
    EXPECT_EQ(logged->endpoint, server::Endpoint::Image);
    EXPECT_EQ(logged->target, "/a.jpg?w=10&h=10");
    EXPECT_EQ(logged->status, 200);
}

TEST_F(ImageHostTest, FaultsHitTheNamedPathForTheirCount) {
    host().failNext("/a.jpg", server::ImageFault::NotFound);
    // A fetch of another path neither fails nor uses up the fault waiting for "/a.jpg".
    EXPECT_EQ(http.get(url("/b.jpg")).status, 200) << "another path";
    EXPECT_EQ(http.get(url("/a.jpg")).status, 404);
    EXPECT_EQ(http.get(url("/a.jpg")).status, 200) << "once only";

    host().failNext("/a.jpg", server::ImageFault::TruncatedBody);
    HttpReply truncated = http.get(url("/a.jpg"));
    // curl gives this code when the connection ends before the announced length has arrived.
    EXPECT_EQ(truncated.code, CURLE_PARTIAL_FILE);

    // Always: curl sends again once when a reused connection closes without a reply.
    host().failAlways("/c.png", server::ImageFault::DropConnection);
    HttpReply dropped = http.get(url("/c.png"));
    EXPECT_EQ(dropped.code, CURLE_GOT_NOTHING);
    // failAlways has no count to run out, so the fault lasts until it is cleared.
    host().clearFaults();

    host().failAlways("/d.png", server::ImageFault::NotFound);
    EXPECT_EQ(http.get(url("/d.png")).status, 404);
    EXPECT_EQ(http.get(url("/d.png")).status, 404);
    host().clearFaults();
    EXPECT_EQ(http.get(url("/d.png")).status, 200);
}

TEST_F(ImageHostTest, SlowBodyLeavesChunkByChunk) {
    const std::string target = "/slow.jpg?w=400&h=300";
    const auto whole = host().picture(target);
    ASSERT_TRUE(whole.has_value());
    // The fault names the path alone, yet it meets the target with its query.
    host().failNext("/slow.jpg", server::ImageFault::SlowBody);
    // The fetch blocks until the last chunk is released, so it runs on another thread with a
    // client of its own while this one does the releasing.
    auto reply = std::async(std::launch::async, [&] {
        HttpClient own;
        return own.get(url(target));
    });
    for (int chunk = 0; chunk < server::ImageHost::kSlowChunks; ++chunk) {
        // Waiting until a chunk is held before releasing it keeps the two threads in step, one
        // chunk per round.
        ASSERT_TRUE(host().waitForWaitingChunks(1)) << chunk;
        // A zero wait only looks at the state. A finished reply here would mean the body had
        // arrived while a chunk was still held.
        EXPECT_NE(reply.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        host().releaseChunks(1);
    }
    HttpReply done = reply.get();
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body, std::string(whole->begin(), whole->end()));
}

TEST_F(ImageHostTest, StopEndsSlowBodies) {
    host().failNext("", server::ImageFault::SlowBody);
    auto reply = std::async(std::launch::async, [&] {
        HttpClient own;
        return own.get(url("/x.jpg"));
    });
    // Makes sure the body is under way and held before the stop; otherwise the server could stop
    // before the request reached it.
    ASSERT_TRUE(host().waitForWaitingChunks(1));
    server.stop();
    // No chunk was released, so the fetch can return only because stop() ended it, and it must
    // report a failure.
    EXPECT_FALSE(reply.get().ok());
}

// A chat voice goes up through "talk/voiceUploadBin2" and the address in its answer serves those very bytes; a
// voice nobody uploaded is made by the host.
TEST_F(ImageHostTest, AnUploadedChatVoiceIsServedAtTheAddressItsAnswerGives) {
    server::Session session = server.signIn(200000001);
    server::FormParams fields = withCommon({{"session_key", session.sessionKey}, {"toid", "200000002"}});
    // Signed last, because the signature covers the fields already in the list. The voice travels
    // as a separate part and is not among them.
    fields.add("sig", *server::ApiSignature::sign(fields, session.secretKey));
    const base::Bytes spx = server::VoiceHost::makeSpx(4);
    HttpReply reply = http.postMultipart(server.apiUrl() + "/talk/voiceUploadBin2", fields.entries(), "data",
                                         "voice.spx", std::string(spx.begin(), spx.end()));
    const std::string address(json(reply)["url"].asString().value_or(""));
    ASSERT_TRUE(address.starts_with(server.imageUrl() + "/voice/")) << reply.body;
    HttpReply voice = http.get(address);
    EXPECT_EQ(voice.status, 200);
    EXPECT_EQ(voice.body, std::string(spx.begin(), spx.end()));
    // Compares the size over HTTP with that of the voice the host makes for the same path.
    EXPECT_EQ(http.get(url("/voice/other_2s.spx")).body.size(),
              server.voiceHost().voice("/voice/other_2s.spx")->size());
}

// The world's voices last as long as the world says: a feed voice of 12 s, 李娜's chat voice of 4 s.
TEST_F(ImageHostTest, WorldVoicesHaveTheirStatedLengths) {
    // Of four voices two remain: one elsewhere is not under {img}, and "y.spx" states no length.
    // Keys lose the {img} prefix, either "voice_length" or "playtime" gives the seconds, and the
    // file that doesn't parse adds nothing without spoiling the others.
    const auto lengths = server::VoiceHost::lengthsInWorldFiles(
        {{"a.json", R"({"feeds":[{"voice":{"voice_url":"{img}/voice/7.mp3","voice_length":12}},)"
                    R"({"voice":{"voice_url":"http://elsewhere/voice/8.mp3","voice_length":3}}]})"},
         {"b.json", R"({"messages":[{"voice":"{img}/voice/x.spx","playtime":4},{"voice":"{img}/voice/y.spx"}]})"},
         {"broken.json", "{"}});
    EXPECT_EQ(lengths, (std::map<std::string, double, std::less<>>{{"/voice/7.mp3", 12}, {"/voice/x.spx", 4}}));

    const auto world = server::VoiceHost::lengthsInWorldFiles(server::World::builtInFiles());
    // Checked first because at() throws on a missing key.
    ASSERT_EQ(world.count("/voice/li_na_1.spx"), 1u);
    const double chatSeconds = world.at("/voice/li_na_1.spx");
    EXPECT_EQ(http.get(url("/voice/li_na_1.spx")).body.size(), server::VoiceHost::makeSpx(chatSeconds).size());
}

} // namespace
} // namespace servertest
