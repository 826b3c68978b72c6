/*
 * Plays a fully decoded file by cycling three short buffers through an output queue. create()
 * decodes, play() builds the queue if needed and fills the first buffers, and from then on each
 * buffer the queue hands back is refilled by fillBuffer() until the samples run out and the last
 * buffer has come back. Pausing keeps the queue and the position; stopping discards both, so the
 * next play() starts from the beginning with a new queue.
 */
#include "platform/media/FilePlayer.h"
#include "platform/base/WeakCallback.h"

#include "platform/media/Mp3.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace media {

namespace {

constexpr int kBuffers = 3;
// Sets each buffer's size from the sample rate: at 8000 Hz a buffer holds 800 samples. play(),
// prepareToPlay() and fillBuffer() must agree on it.
constexpr double kBufferSeconds = 0.1;

std::string lowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

base::Unexpected<base::Status> fail(int code, std::string message) {
    return base::fail(FilePlayer::kErrorDomain, code, std::move(message));
}

} // namespace

base::Result<std::shared_ptr<FilePlayer>> FilePlayer::create(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return fail(-43, "The file could not be opened.");
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The extension alone picks the decoder; the content is not probed. The file is opened first,
    // so a missing file reports -43 whatever its extension.
    const std::string ext = lowerExtension(file);
    std::optional<PcmAudio> audio;
    if (ext == ".wav") {
        audio = base::optionalOf(Wav::read(bytes));
        if (audio) {
            // Folds the channels together while keeping the file's own rate.
            audio = Wav::toMono(*audio, audio->sampleRate);
        }
    } else if (ext == ".mp3") {
        audio = base::optionalOf(Mp3::decode(bytes));
    } else {
        return fail(1954115647, "The file type is not supported."); // 'typ?'
    }
    if (!audio || audio->samples.empty()) {
        return fail(1685348671, "The file holds no audio the system can play."); // 'dta?'
    }
    std::shared_ptr<FilePlayer> player(new FilePlayer());
    player->audio_ = std::move(*audio);
    return player;
}

FilePlayer::~FilePlayer() {
    if (queue_) {
        queue_->dispose();
    }
}

// Can be called repeatedly: an existing queue is kept. The volume is applied here because
// setVolume() may have run before there was a queue.
bool FilePlayer::prepareToPlay() {
    sequence_.check();
    if (queue_) {
        return true;
    }
    queue_ = OutputQueue::create(
        audio_.sampleRate, OutputQueue::CallbackThread::MainRunLoop,
        base::bindWeak(this, [](FilePlayer& self, OutputQueue&, int buffer) { self.fillBuffer(buffer); }));
    if (!queue_) {
        return false;
    }
    queue_->setVolume(volume_);
    const auto capacity = static_cast<std::size_t>(audio_.sampleRate * kBufferSeconds);
    for (int i = 0; i < kBuffers; ++i) {
        queue_->allocateBuffer(capacity);
    }
    return true;
}

bool FilePlayer::play() {
    sequence_.check();
    if (!prepareToPlay()) {
        return false;
    }
    // True only for a fresh or stopped player; resuming after pause() must not queue the samples
    // again. For 1000 samples at 8000 Hz the loop queues 800, then 200, and ends with two buffers
    // in flight.
    if (inFlight_ == 0 && position_ == 0) {
        for (int i = 0; i < kBuffers && position_ < audio_.samples.size(); ++i) {
            const auto capacity = static_cast<std::size_t>(audio_.sampleRate * kBufferSeconds);
            const std::size_t n = std::min(capacity, audio_.samples.size() - position_);
            queue_->enqueue(i, std::span<const int16_t>(audio_.samples).subspan(position_, n));
            position_ += n;
            ++inFlight_;
        }
    }
    if (queue_->start() != 0) {
        return false;
    }
    playing_ = true;
    return true;
}

void FilePlayer::pause() {
    sequence_.check();
    if (queue_) {
        queue_->pause();
    }
    playing_ = false;
}

void FilePlayer::stop() {
    sequence_.check();
    if (queue_) {
        queue_->stop(true);
        queue_->dispose();
        queue_.reset();
    }
    playing_ = false;
    position_ = 0;
    played_ = 0;
    inFlight_ = 0;
}

double FilePlayer::duration() const {
    sequence_.check();
    return audio_.duration();
}

double FilePlayer::currentTime() const {
    sequence_.check();
    double sampleTime = 0;
    // The queue's own clock is preferred because played_ moves in whole buffers. The result is
    // capped so it cannot pass the end of the file.
    if (queue_ && queue_->currentSampleTime(sampleTime) == 0) {
        return std::min(sampleTime / audio_.sampleRate, duration());
    }
    return static_cast<double>(played_) / audio_.sampleRate;
}

void FilePlayer::setVolume(float volume) {
    sequence_.check();
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (queue_) {
        queue_->setVolume(volume_);
    }
}

// Runs when the queue has finished with a buffer. played_ grows by a full buffer and is capped at
// the sample count, since the last one may be short: with 1000 samples it goes 800, then 1000.
void FilePlayer::fillBuffer(int buffer) {
    --inFlight_;
    played_ = std::min(audio_.samples.size(), played_ + static_cast<std::size_t>(audio_.sampleRate * kBufferSeconds));
    if (position_ < audio_.samples.size()) {
        const auto capacity = static_cast<std::size_t>(audio_.sampleRate * kBufferSeconds);
        const std::size_t n = std::min(capacity, audio_.samples.size() - position_);
        queue_->enqueue(buffer, std::span<const int16_t>(audio_.samples).subspan(position_, n));
        position_ += n;
        ++inFlight_;
        return;
    }
    // Nothing is left to queue, but other buffers are still playing; the last one to return ends
    // playback.
    if (inFlight_ > 0) {
        return;
    }
    // Stops before telling the handler, so the handler sees a player that is not playing and can
    // call play() to start over. No member may be touched after the handler returns.
    stop();
    if (onFinish) {
        auto finish = onFinish; // the handler may drop this player
        finish(true);
    }
}

} // namespace media
