/*
 * Serves generated voice files over HTTP, with faults that can be set for coming requests.
 * handle() counts the request and takes at most one fault through takeFault(), then gets the bytes
 * from voice(), which prefers an upload, then a cached voice, then a newly encoded one. One mutex
 * guards the faults, counts, caches and chunk gate, and one condition variable signals changes of
 * that gate. A slow body waits in waitForChunk() until releaseChunks(), releaseAll() or
 * setStopping() wakes it.
 */
#include "server/VoiceHost.h"

#include "platform/base/Json.h"

#include "platform/media/VoiceCodecs.h"
#include "server/HttpListener.h"

#include <cmath>
#include <regex>
#include <vector>

namespace server {

namespace {

// A voiced syllable pattern, so the voice is not silence that a codec might drop.
std::vector<short> speech(double seconds, int rate) {
    std::vector<short> pcm(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Each 0.4 s holds 0.3 s at full level and 0.1 s at a tenth. The two sines together stay
        // within 1.5, so a sample stays within 9000 and fits a short.
        const double envelope = std::fmod(t, 0.4) < 0.3 ? 1.0 : 0.1;
        pcm[i] =
            static_cast<short>(6000 * envelope * (std::sin(2 * M_PI * 150 * t) + 0.5 * std::sin(2 * M_PI * 900 * t)));
    }
    return pcm;
}

std::optional<double> secondsOf(std::string_view path) {
    // The name part is lazy so that the optional length group gets its chance; a greedy one would
    // swallow "_12s". "/voice/status_12s.mp3" gives 12, while "/voice/902.mp3" matches without a
    // length and gives 2.
    static const std::regex kVoice(R"(^/(?:moved/)?voice/(?:[^/]+/)*[^/]*?(?:_(\d+(?:\.\d+)?)s)?\.(mp3|spx)$)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(path.begin(), path.end(), match, kVoice)) {
        return std::nullopt;
    }
    return match[1].matched ? std::stod(match[1].str()) : 2.0;
}

} // namespace

base::Bytes VoiceHost::makeMp3(double seconds) {
    const media::LameLibrary* lib = media::LameLibrary::get();
    if (!lib) {
        return {};
    }
    auto pcm = speech(seconds, 16000);
    lame_t lame = lib->init();
    lib->set_in_samplerate(lame, 16000);
    lib->set_num_channels(lame, 1);
    lib->init_params(lame);
    // Room for LAME's worst case: 1.25 bytes a sample plus 7200, and 7200 more for the flush. Two
    // seconds are 32000 samples, so 40000 + 14400 = 54400 bytes; the buffer is cut to the written
    // size at the end.
    base::Bytes out(static_cast<std::size_t>(1.25 * static_cast<double>(pcm.size()) + 7200 * 2));
    int written = lib->encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), out.data(),
                                     static_cast<int>(out.size()));
    // LAME holds back samples until it has a full frame, so without the flush the end of the voice
    // would be missing. The flush appends after the bytes already written.
    written += lib->encode_flush(lame, out.data() + written, static_cast<int>(out.size()) - written);
    lib->close(lame);
    out.resize(static_cast<std::size_t>(std::max(written, 0)));
    return out;
}

base::Bytes VoiceHost::makeSpx(double seconds) {
    const media::SpeexLibrary* speex = media::SpeexLibrary::get();
    const media::OggzLibrary* ogg = media::OggzLibrary::get();
    if (!speex || !ogg) {
        return {};
    }
    auto pcm = speech(seconds, 8000);
    OGGZ* oggz = ogg->new_(OGGZ_WRITE);
    const long serial = ogg->serialno_new(oggz);
    SpeexHeader header;
    speex->init_header(&header, 8000, 1, speex->narrowband);
    int headerBytes = 0;
    char* headerPacket = speex->header_to_packet(&header, &headerBytes);
    // Flushing after each packet gives each one its own Ogg page. With no guard passed, liboggz
    // copies the data, so the caller may free or reuse its buffer once feed returns.
    auto feed = [&](unsigned char* data, long bytes, bool bos, int64_t granule, int64_t number) {
        ogg_packet op{};
        op.packet = data;
        op.bytes = bytes;
        op.b_o_s = bos;
        op.granulepos = granule;
        op.packetno = number;
        ogg->write_feed(oggz, &op, serial, OGGZ_FLUSH_AFTER, nullptr);
    };
    feed(reinterpret_cast<unsigned char*>(headerPacket), headerBytes, true, 0, 0);
    speex->header_free(headerPacket);
    // A Speex stream needs a comment packet second, after the header. Zeros here mean a vendor
    // text of length 0 and a comment count of 0.
    unsigned char comment[8] = {};
    feed(comment, 8, false, 0, 1);
    void* encoder = speex->encoder_init(speex->narrowband);
    SpeexBits bits;
    speex->bits_init(&bits);
    int64_t granule = 0;
    int64_t number = 2;
    // A packet takes up to five frames of 160 samples, 100 ms in all. With 1000 samples the first
    // packet holds five frames and the second one; the last 40 samples fill no frame and are left
    // out.
    for (std::size_t at = 0; at + 160 <= pcm.size(); at += 800) {
        speex->bits_reset(&bits);
        std::size_t frames = 0;
        for (; frames < 5 && at + (frames + 1) * 160 <= pcm.size(); ++frames) {
            speex->encode_int(encoder, pcm.data() + at + frames * 160, &bits);
        }
        char packet[2048];
        const int bytes = speex->bits_write(&bits, packet, sizeof packet);
        // The granule position is the sample count up to the end of this packet: 800, then 960 in
        // the example of 1000 samples. Players derive time from it.
        granule += static_cast<int64_t>(frames * 160);
        feed(reinterpret_cast<unsigned char*>(packet), bytes, false, granule, number++);
    }
    speex->bits_destroy(&bits);
    speex->encoder_destroy(encoder);
    base::Bytes out;
    unsigned char chunk[4096];
    // The pages queued by feed are drained here; zero or a negative result ends the loop.
    for (long n; (n = ogg->write_output(oggz, chunk, sizeof chunk)) > 0;) {
        out.insert(out.end(), chunk, chunk + n);
    }
    ogg->close(oggz);
    return out;
}

void VoiceHost::install(httplib::Server& server) {
    // The handler captures this, so the host must outlive the server's use of the route.
    server.Get(R"(/(moved/)?voice/.*\.(mp3|spx))",
               [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
}

void VoiceHost::failNext(std::string_view path, VoiceFault fault, int times) {
    std::lock_guard lock(mutex_);
    // Replaces a fault already set for the path. An empty path stands for any path, and a count of
    // 0 or less makes the fault last until clearFaults() or a replacement.
    faults_[std::string(path)] = {fault, times};
}

void VoiceHost::clearFaults() {
    std::lock_guard lock(mutex_);
    // Resets the chunk gate too, so unused releases do not leak into the next slow body. Request
    // counts and the stopping flag are kept.
    faults_.clear();
    releaseAll_ = false;
    releasedChunks_ = 0;
}

void VoiceHost::releaseChunks(int count) {
    std::lock_guard lock(mutex_);
    // Releases add up and may come before a chunk waits; that chunk then leaves at once.
    releasedChunks_ += count;
    changed_.notify_all();
}

void VoiceHost::releaseAll() {
    std::lock_guard lock(mutex_);
    releaseAll_ = true;
    changed_.notify_all();
}

void VoiceHost::setStopping(bool stopping) {
    std::lock_guard lock(mutex_);
    stopping_ = stopping;
    // Wakes the waiting chunks, which then end their bodies unfinished, so no server thread stays
    // blocked here.
    changed_.notify_all();
}

bool VoiceHost::waitForWaitingChunk(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return waitingChunks_ > 0; });
}

// The gate for one slow chunk: true lets it go, false ends the body. Stopping wins over a release,
// and a counted release is spent only when releaseAll_ is not set.
bool VoiceHost::waitForChunk() {
    std::unique_lock lock(mutex_);
    ++waitingChunks_;
    // Tells waitForWaitingChunk(), which waits on the same condition variable, that a chunk has
    // reached the gate.
    changed_.notify_all();
    changed_.wait(lock, [this] { return stopping_ || releaseAll_ || releasedChunks_ > 0; });
    --waitingChunks_;
    if (stopping_) {
        return false;
    }
    if (!releaseAll_) {
        --releasedChunks_;
    }
    return true;
}

uint64_t VoiceHost::requestCount(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

namespace {

// Walks the whole tree, since a voice may sit at any depth. If an address turns up twice, the
// later length replaces the earlier.
void voiceHostCollectLengths(const base::Value& value, std::map<std::string, double, std::less<>>& lengths) {
    constexpr std::string_view kImageHost = "{img}";
    const auto take = [&](const base::Value& url, const base::Value& seconds) {
        const auto address = url.asString();
        const auto length = seconds.asDouble();
        if (address && length && *length > 0 && address->starts_with(kImageHost)) {
            // The host mark is cut off to match request paths: "{img}/voice/902.mp3" with length
            // 12 is stored as "/voice/902.mp3" with 12.
            lengths[std::string(address->substr(kImageHost.size()))] = *length;
        }
    };
    if (value.isDictionary()) {
        take(value["voice_url"], value["voice_length"]);
        take(value["voice"], value["playtime"]);
        for (const auto& [key, child] : value.asDictionary()) {
            (void)key;
            voiceHostCollectLengths(child, lengths);
        }
    } else if (value.isArray()) {
        for (size_t i = 0; i < value.size(); ++i) {
            voiceHostCollectLengths(value[i], lengths);
        }
    }
}

} // namespace

std::map<std::string, double, std::less<>>
VoiceHost::lengthsInWorldFiles(const std::map<std::string, std::string>& files) {
    std::map<std::string, double, std::less<>> lengths;
    for (const auto& [name, text] : files) {
        (void)name;
        // A file whose text does not parse adds no lengths and does not stop the others.
        if (const auto parsed = base::Json::read(text)) {
            voiceHostCollectLengths(*parsed, lengths);
        }
    }
    return lengths;
}

void VoiceHost::setKnownLengths(std::map<std::string, double, std::less<>> lengths) {
    std::lock_guard lock(mutex_);
    knownLengths_ = std::move(lengths);
}

void VoiceHost::setUploadedVoices(UploadedVoices source) {
    std::lock_guard lock(mutex_);
    uploaded_ = std::move(source);
}

std::optional<base::Bytes> VoiceHost::voice(std::string_view path) {
    UploadedVoices uploaded;
    {
        std::lock_guard lock(mutex_);
        // The callback is copied so that it runs without the mutex; it may be slow or call back
        // into this host.
        uploaded = uploaded_;
    }
    if (uploaded) {
        if (auto bytes = uploaded(path)) {
            return bytes;
        }
    }
    auto seconds = secondsOf(path);
    if (!seconds) {
        return std::nullopt;
    }
    std::string key(path);
    if (key.starts_with("/moved")) {
        // Drops the six characters of "/moved", so "/moved/voice/a.mp3" shares the cached bytes
        // and known length of "/voice/a.mp3".
        key = key.substr(6);
    }
    {
        std::lock_guard lock(mutex_);
        if (const auto known = knownLengths_.find(key); known != knownLengths_.end()) {
            seconds = known->second;
        }
    }
    {
        std::lock_guard lock(mutex_);
        // The cache key holds no length, so a voice already made keeps its old length after
        // setKnownLengths().
        if (auto it = made_.find(key); it != made_.end()) {
            return it->second;
        }
    }
    // Encoding runs without the mutex, so other requests go on. Two threads may both make the same
    // voice; emplace keeps the first and both return it.
    base::Bytes bytes = key.ends_with(".mp3") ? makeMp3(*seconds) : makeSpx(*seconds);
    std::lock_guard lock(mutex_);
    return made_.emplace(key, std::move(bytes)).first->second;
}

std::optional<VoiceFault> VoiceHost::takeFault(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Counted before the fault is looked up, so requests that end in a fault count as well.
    ++counts_[path];
    // A fault for the exact path goes before one for any path, and the latter is then not used up.
    for (const std::string& key : {path, std::string()}) {
        auto it = faults_.find(key);
        if (it == faults_.end()) {
            continue;
        }
        const VoiceFault fault = it->second.first;
        // With a count of 2, the first request leaves 1 and the second removes the entry. A count
        // that starts at 0 or below is never lowered.
        if (it->second.second > 0 && --it->second.second == 0) {
            faults_.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

void VoiceHost::handle(const httplib::Request& request, httplib::Response& response) {
    const auto fault = takeFault(request.path);
    if (fault == VoiceFault::DropConnection) {
        HttpListener::dropConnection(request);
        return;
    }
    if (fault == VoiceFault::Redirect) {
        response.status = 302;
        response.set_header("Location", "/moved" + request.path);
        return;
    }
    if (fault == VoiceFault::JunkBody) {
        response.set_content(std::string(4000, 'J'), "audio/mpeg");
        return;
    }
    if (fault == VoiceFault::HtmlPage) {
        response.set_content("<html><body>not a voice</body></html>", "text/html");
        return;
    }
    auto bytes = fault == VoiceFault::NotFound ? std::nullopt : voice(request.path);
    if (!bytes) {
        response.status = 404;
        response.set_content(kNotFoundPage, "text/html");
        return;
    }
    const std::string type = request.path.ends_with(".mp3") ? "audio/mpeg" : "audio/ogg";
    // The content providers run after this method has returned, so their lambdas must share
    // ownership of the bytes.
    auto shared = std::make_shared<const base::Bytes>(std::move(*bytes));
    if (fault == VoiceFault::TruncatedBody) {
        // The full size is announced but half is sent before false breaks off the body: of 10000
        // bytes the client gets 5000 and sees a body shorter than promised.
        response.set_content_provider(shared->size(), type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            const size_t half = shared->size() / 2;
            if (offset < half) {
                sink.write(reinterpret_cast<const char*>(shared->data()) + offset, half - offset);
            }
            return false;
        });
    } else if (fault == VoiceFault::SlowChunks) {
        response.set_content_provider(shared->size(), type,
                                      [this, shared](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (!waitForChunk()) {
                                              return false;
                                          }
                                          // Each call sends one released chunk. A voice of 2500
                                          // bytes takes three: 1024, 1024 and 452.
                                          const size_t length = std::min(kChunkBytes, shared->size() - offset);
                                          sink.write(reinterpret_cast<const char*>(shared->data()) + offset, length);
                                          return true;
                                      });
    } else {
        response.set_content(reinterpret_cast<const char*>(shared->data()), shared->size(), type);
    }
}

} // namespace server
