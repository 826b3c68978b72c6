#pragma once
// A manual clock, a fresh caches folder and voice files made on the spot, for the audio engine's tests.

#include "KNClasses/Floors/Audio/MP3AudioEncoder.h"
#include "KNClasses/Floors/Audio/OggAudioEncoder.h"
#include "tests/KNClasses/Floors/Audio/AudioSignals.h"

#include "platform/base/FileLocations.h"
#include "platform/net/UrlConnection.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/Settle.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace audiotest {

inline std::vector<uint8_t> encode(AudioEncoder& encoder, std::span<const int16_t> pcm, std::size_t chunk) {
    std::vector<uint8_t> file;
    for (std::size_t at = 0; at <= pcm.size(); at += chunk) {
        std::span<const uint8_t> out;
        encoder.encodeWithData(pcm.subspan(at, std::min(chunk, pcm.size() - at)), out);
        file.insert(file.end(), out.begin(), out.end());
    }
    encoder.finish();
    return file;
}

inline std::vector<uint8_t> spxBytes(double seconds) {
    OggAudioEncoder encoder;
    encoder.setRate(8000);
    encoder.setChannels(1);
    encoder.setup();
    const auto pcm = speechLike(seconds, 8000);
    return encode(encoder, pcm, 800);
}

inline std::vector<uint8_t> mp3Bytes(double seconds) {
    MP3AudioEncoder encoder;
    encoder.setRate(16000);
    encoder.setChannels(1);
    encoder.setup();
    const auto pcm = speechLike(seconds, 16000);
    return encode(encoder, pcm, 1600); // the last call has no samples: the flush
}

class AudioFixture : public testsupport::RunLoopFixture {
protected:
    AudioFixture() { base::FileLocations::setShared(base::FileLocations(dir.path())); }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Moves the clock a tenth of a second at a time until done holds, at most `seconds` of it. Before each step
    // the voices' transfers have ended (or `held` says the stand-in holds the rest back) and the players' queues
    // have done what came, so the clock never plays ahead of a download that a busy machine slows.
    bool playUntil(const std::function<bool()>& done, double seconds, const std::function<bool()>& held = {}) {
        const auto settle = [&held] {
            EXPECT_TRUE(testsupport::settleThreads([&held] {
                return net::UrlConnection::waitUntilTransfersEndedForTesting(testsupport::kSettleSlice) ||
                       (held && held());
            })) << "a voice's transfer or a player's queue was still busy";
        };
        return testsupport::stepClockUntil(seconds, 0.1, settle, [&] {
            runUntilIdle();
            return done();
        });
    }

    testsupport::TempDir dir;
};

} // namespace audiotest
