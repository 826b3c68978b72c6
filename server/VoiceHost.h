#pragma once
// Voice files of the stand-in: MP3 (16 kHz, by LAME) and Speex in Ogg (8 kHz, by libspeex and liboggz), made on
// first request from the path and served with "Content-Type: audio/mpeg" or "audio/ogg". A path's name
// gives the length: "/voice/status_12s.mp3" is 12 s long; without "_<n>s" a voice is 2 s. Other paths are
// left to the routes installed after this host.
//
// Switches for the next requests of a path (or of any path): a body in slow chunks released by the test, a
// truncated body, an HTML page in place of the voice, a 404, a redirect to the same voice under "/moved",
// and a dropped connection. Requests are counted per path.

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

// JunkBody: an "audio/mpeg" reply whose bytes hold no audio frame.
enum class VoiceFault { SlowChunks, TruncatedBody, HtmlPage, NotFound, Redirect, DropConnection, JunkBody };

class VoiceHost {
public:
    static constexpr std::size_t kChunkBytes = 1024;

    void install(httplib::Server& server);

    void failNext(std::string_view path, VoiceFault fault, int times = 1);
    void clearFaults();
    // Slow bodies: lets `count` more chunks of kChunkBytes leave; releaseAll lets every chunk go from now on.
    void releaseChunks(int count);
    void releaseAll();
    bool waitForWaitingChunk(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void setStopping(bool stopping);

    uint64_t requestCount(std::string_view path) const;
    // The bytes served for a path; nothing for a path that is no voice.
    std::optional<base::Bytes> voice(std::string_view path);
    // Where members' own voices come from: the bytes a client uploaded for a path (the chat's voice upload
    // answers with such a path); checked before a voice is made.
    using UploadedVoices = std::function<std::optional<base::Bytes>(std::string_view path)>;
    void setUploadedVoices(UploadedVoices source);
    // Lengths the world gives its voices by path ("/voice/902.mp3" → 12), over the length in the name.
    void setKnownLengths(std::map<std::string, double, std::less<>> lengths);
    // The world's voices in its files: {"voice_url", "voice_length"} anywhere, and chat messages' {"voice",
    // "playtime"}; addresses under "{img}" only.
    static std::map<std::string, double, std::less<>>
    lengthsInWorldFiles(const std::map<std::string, std::string>& files);

    // The stand-in's own encoders, independent of the client's.
    static base::Bytes makeMp3(double seconds);
    static base::Bytes makeSpx(double seconds);

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<VoiceFault> takeFault(const std::string& path);
    bool waitForChunk();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::pair<VoiceFault, int>, std::less<>> faults_;
    std::map<std::string, uint64_t, std::less<>> counts_;
    std::map<std::string, base::Bytes, std::less<>> made_;
    int releasedChunks_ = 0;
    int waitingChunks_ = 0;
    bool releaseAll_ = false;
    bool stopping_ = false;
    UploadedVoices uploaded_;
    std::map<std::string, double, std::less<>> knownLengths_;
};

} // namespace server
