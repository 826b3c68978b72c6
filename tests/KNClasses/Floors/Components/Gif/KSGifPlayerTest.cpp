/*
 * Checks the callbacks of KSGifDecoder and the playback, cache and per-client state of KSGifPlayer
 * on GIFs written into a temporary folder. Neighbouring strip frames differ in colour, so Recorder
 * can reduce the reported pictures to a list of palette indices, and the tests compare such lists.
 * Where frames are counted, decoded() is awaited before advanceBy moves the clock, which keeps the
 * time spent decoding out of the result.
 */
#include "KNClasses/Floors/Components/Gif/KSGifPlayer.h"
#include "KNClasses/Floors/Components/Gif/KSGifDecoder.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "tests/KNClasses/Floors/Components/Gif/GifFixtures.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace giftest;

namespace {

// Colour index of a frame picture, as the strips paint frame i with palette colour i % 4.
int colourIndex(const gfx::ImagePtr& image) {
    // A null picture reads as 0, which has no alpha and so matches no opaque colour; it ends as
    // -1, the same value Recorder stores for finishing.
    const uint32_t p = image ? image->bitmap()->pixel(0, 0) : 0;
    for (size_t i = 0; i < kPalette.size(); ++i)
        if (p == opaque(kPalette[i]))
            return int(i);
    return -1;
}

struct Recorder : KSGifPlayerDelegate {
    std::vector<int> frames; // colour indices in the order reported; -1 marks "finished"
    void gifPlayer(KSGifPlayer&, const gfx::ImagePtr& frame) override { frames.push_back(colourIndex(frame)); }
    void gifPlayerDidPlayFinished(KSGifPlayer&) override { frames.push_back(-1); }
};

} // namespace

class KSGifTest : public testsupport::RunLoopFixture {
protected:
    std::string write(const std::string& name, const Bytes& bytes) {
        const auto path = dir / name;
        EXPECT_TRUE(base::AtomicFile::write(path, bytes));
        return path.string();
    }
    // Waits for the decoder to have handed every frame of a cached file over.
    bool decoded(KSGifPlayer& player, const std::string& path) {
        // Both conditions are needed: without the count being above 0, an entry with no frames yet
        // would compare 0 with 0 and pass as decoded.
        return runUntil([&] {
            const auto image = player.cachedImageForFile(path);
            return image && image->frameCount() > 0 && int32_t(image->frames().size()) == image->frameCount();
        });
    }
    testsupport::TempDir dir;
};

TEST_F(KSGifTest, TheDecoderReportsStartEachFrameAndCompletionOnTheMainThread) {
    // One frame for each source of a delay: no control block at all, a stored 0, and a stored 20
    // centiseconds.
    std::vector<Frame> list = {solid(0, 0, 2, 2, 0, -1), solid(0, 0, 2, 2, 1, 0), solid(0, 0, 2, 2, 2, 20)};
    const std::string path = write("a.gif", gif(2, 2, kPalette, list, 4));
    std::vector<std::string> events;
    std::vector<float> delays;
    auto decoder = KSGifDecoder::initWithGifFile(path);
    // The blocks capture the local vectors by reference, so the test has to wait for the last
    // event before it returns.
    decoder->setStartBlock([&](int32_t n, int32_t loops) {
        EXPECT_TRUE(base::mainQueue().isCurrent());
        events.push_back("start " + std::to_string(n) + " " + std::to_string(loops));
    });
    decoder->setNewFrameBlock([&](const KSGifFramePtr& f) {
        events.push_back("frame " + std::to_string(colourIndex(f->frameImage())));
        delays.push_back(f->delayTime());
    });
    decoder->setCompletedBlock([&] { events.push_back("done"); });
    decoder->setErrorBlock([&] { events.push_back("error"); });
    decoder->decode();
    decoder.reset(); // it keeps itself alive while it works
    ASSERT_TRUE(runUntil([&] { return !events.empty() && events.back() == "done"; }));
    // The start event carries the frame count and the loop count, here 3 frames and 4 loops, and
    // comes ahead of the first frame.
    EXPECT_EQ(events, (std::vector<std::string>{"start 3 4", "frame 0", "frame 1", "frame 2", "done"}));
    // No GIF properties: 0.05 s; a stored 0 is played as the image source clamps it; 0.2 s as stored.
    ASSERT_EQ(delays.size(), 3u);
    EXPECT_FLOAT_EQ(delays[0], 0.05f);
    EXPECT_FLOAT_EQ(delays[1], 0.1f);
    EXPECT_FLOAT_EQ(delays[2], 0.2f);
}

TEST_F(KSGifTest, TheDecoderFailsOnUnreadableOrTooLargeFilesAndCompletesEmptyOnOtherPictures) {
    struct Case {
        std::string path;
        std::string expected;
    };
    // The PNG can be read but is no GIF, so it ends in "done" with neither a start nor a frame.
    // The last file is a well-formed GIF that is refused for the size it would have once decoded.
    const Case cases[] = {{(dir / "missing.gif").string(), "error"},
                          {write("junk.gif", Bytes{'n', 'o', 'p', 'e'}), "error"},
                          {write("still.png", pngBytes(2, 2, 0xFF0000FF)), "done"},
                          {write("huge.gif", bigScreen(4096, 5)), "error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> events;
        auto decoder = KSGifDecoder::initWithGifFile(c.path);
        decoder->setStartBlock([&](int32_t, int32_t) { events.push_back("start"); });
        decoder->setNewFrameBlock([&](const KSGifFramePtr&) { events.push_back("frame"); });
        decoder->setCompletedBlock([&] { events.push_back("done"); });
        decoder->setErrorBlock([&] { events.push_back("error"); });
        decoder->decode();
        // Waiting for any event, not for the expected one, lets a wrong outcome fail in the
        // comparison with its name instead of running into the time limit.
        ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
        // Finishes the background work and then what it posted to the main loop, so that a surplus
        // event after the first would still show in the exact comparison.
        base::DispatchQueue::global().drain();
        runUntilIdle();
        EXPECT_EQ(events, std::vector<std::string>{c.expected});
    }
}

TEST_F(KSGifTest, ALoopCountOfOneReportsAllButTheLastFrameThenFinishes) {
    const std::string path = write("once.gif", strip(3, 10, 1));
    auto player = KSGifPlayer::initWithCacheCapacity(2);
    auto client = std::make_shared<Recorder>();
    player->playGifWithFile(path, client);
    ASSERT_TRUE(decoded(*player, path));
    // One pass lasts 3 x 0.1 s, so two seconds also show that nothing is reported after the
    // finish.
    advanceBy(2);
    EXPECT_EQ(client->frames, (std::vector<int>{0, 1, -1}));
    EXPECT_TRUE(player->isPlayTimerActive()); // the timer outlives its clients
}

TEST_F(KSGifTest, FramesAreReportedWhenTheirDelayHasRunOutAndLoopCountZeroNeverEnds) {
    const std::string path = write("loop.gif", strip(2, 10, 0));
    auto player = KSGifPlayer::initWithCacheCapacity(1);
    auto client = std::make_shared<Recorder>();
    player->playGifWithFile(path, client);
    ASSERT_TRUE(decoded(*player, path));
    // A frame is reported at the end of its delay, not at its start: nothing at 0.09 s, frame 0 by
    // 0.15 s, and frame 1 not before 0.2 s.
    advanceBy(0.09);
    EXPECT_TRUE(client->frames.empty());
    advanceBy(0.06);
    EXPECT_EQ(client->frames, (std::vector<int>{0}));
    advanceBy(10);
    // Ten seconds of 0.1 s frames are about 100 reports; half of that leaves room for the timer's
    // step.
    ASSERT_GT(client->frames.size(), 50u);
    // Strict alternation from 0 shows that no frame is skipped or repeated, also where the loop
    // wraps.
    for (size_t i = 0; i < client->frames.size(); ++i)
        ASSERT_EQ(client->frames[i], int(i % 2)) << i;
}

TEST_F(KSGifTest, TheCacheDecodesOnceAndDropsTheFilePlayedLeastRecently) {
    // The contents are the same, so only the path tells the cache entries apart.
    const std::string a = write("a.gif", strip(2, 10, 0)), b = write("b.gif", strip(2, 10, 0)),
                      c = write("c.gif", strip(2, 10, 0));
    auto player = KSGifPlayer::initWithCacheCapacity(2);
    auto first = std::make_shared<Recorder>(), second = std::make_shared<Recorder>();
    player->playGifWithFile(a, first);
    ASSERT_TRUE(decoded(*player, a));

    // The second client plays the cached frames: the file is not read again.
    std::filesystem::remove(a);
    player->playGifWithFile(a, second);
    advanceBy(0.5);
    EXPECT_FALSE(second->frames.empty());

    // Nothing in the test holds this recorder after the call; only the place of b in the cache
    // matters.
    player->playGifWithFile(b, std::make_shared<Recorder>());
    player->playGifWithFile(a, true, first); // a is the newest again
    // From oldest to newest the cache now holds b, a. With a capacity of 2 the new entry pushes
    // out b, although a was loaded first.
    player->playGifWithFile(c, std::make_shared<Recorder>());
    EXPECT_TRUE(player->cachedImageForFile(a));
    EXPECT_FALSE(player->cachedImageForFile(b));
    EXPECT_TRUE(player->cachedImageForFile(c));

    // Without caching nothing moves or enters.
    player->playGifWithFile(b, false, std::make_shared<Recorder>());
    EXPECT_FALSE(player->cachedImageForFile(b));
    EXPECT_TRUE(player->cachedImageForFile(a));
    // A capacity below 1 is raised to 1.
    EXPECT_EQ(KSGifPlayer::initWithCacheCapacity(-3)->cacheCapacity(), 1);
}

TEST_F(KSGifTest, PauseResumeAndStopFollowTheClient) {
    // The second file has a single frame of colour 0, so an index of 1 can come only from the
    // first file.
    const std::string blink = write("blink.gif", strip(2, 10, 0)), other = write("other.gif", strip(1, 10, 0));
    auto player = KSGifPlayer::initWithCacheCapacity(4);
    auto client = std::make_shared<Recorder>();
    player->playGifWithFile(blink, client);
    ASSERT_TRUE(decoded(*player, blink));
    advanceBy(0.5);
    ASSERT_FALSE(client->frames.empty());

    player->pausePlayForDelegate(client.get());
    EXPECT_TRUE(player->isPausedForDelegate(client.get()));
    const size_t before = client->frames.size();
    advanceBy(1);
    EXPECT_EQ(client->frames.size(), before);

    // Asked to play another file, a paused client resumes what it had.
    player->playGifWithFile(other, client);
    EXPECT_FALSE(player->isPausedForDelegate(client.get()));
    // The other file was not even loaded: the call only lifted the pause.
    EXPECT_FALSE(player->cachedImageForFile(other));
    advanceBy(0.5);
    ASSERT_GT(client->frames.size(), before);
    // Searches only the reports made after the pause; finding colour 1 there proves that the
    // client is still on the blinking file.
    EXPECT_NE(std::find(client->frames.begin() + long(before), client->frames.end(), 1), client->frames.end());

    player->stopPlayForDelegate(client.get());
    const size_t stopped = client->frames.size();
    advanceBy(1);
    EXPECT_EQ(client->frames.size(), stopped);

    // Stopped before the clock moves, so this new start adds no report and the count stays at its
    // old value.
    player->playGifWithFile(blink, client);
    player->stopPlayAll();
    // Stopping everything ends the timer too, unlike running out of clients, which leaves it
    // active.
    EXPECT_FALSE(player->isPlayTimerActive());
    advanceBy(1);
    EXPECT_EQ(client->frames.size(), stopped);
}

TEST_F(KSGifTest, AMissingFileStopsItsClientAndIsTriedAgainLater) {
    const std::string path = (dir / "later.gif").string();
    auto player = KSGifPlayer::initWithCacheCapacity(2);
    auto client = std::make_shared<Recorder>();
    player->playGifWithFile(path, client);
    // A failed file must leave no cache entry, or the second attempt below could be served from it
    // instead of reading the file written in between.
    ASSERT_TRUE(runUntil([&] { return !player->cachedImageForFile(path); }));
    advanceBy(1);
    EXPECT_TRUE(client->frames.empty());
    player->pausePlayForDelegate(client.get());
    EXPECT_FALSE(player->isPausedForDelegate(client.get())); // no entry was left to pause

    write("later.gif", strip(2, 10, 0));
    player->playGifWithFile(path, client);
    ASSERT_TRUE(decoded(*player, path));
    advanceBy(0.5);
    EXPECT_FALSE(client->frames.empty());
}

TEST_F(KSGifTest, AClientThatHasGoneIsDropped) {
    const std::string path = write("gone.gif", strip(2, 10, 0));
    auto player = KSGifPlayer::initWithCacheCapacity(2);
    auto client = std::make_shared<Recorder>();
    player->playGifWithFile(path, client);
    ASSERT_TRUE(decoded(*player, path));
    // The address is kept only as the key for the calls below; the test does not dereference it.
    const Recorder* identity = client.get();
    client.reset();
    advanceBy(1); // would reach a destroyed client if it were kept
    // Pausing serves as a probe: it can take effect only on an entry the player still holds, so a
    // client that is not paused afterwards has been dropped.
    player->pausePlayForDelegate(identity);
    EXPECT_FALSE(player->isPausedForDelegate(identity));
}
