/*
 * Keeps short sounds in memory as mono samples under numeric ids and logs each play of a known
 * one. With mixing on, play() also sends a copy of the samples through an output queue made for
 * that one play. The queue stays in a shared list until its buffer has played, when a task on the
 * main run loop removes it.
 */
#include "platform/media/SystemSound.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/media/OutputQueue.h"
#include "platform/media/Wav.h"

#include <map>
#include <mutex>
#include <vector>

namespace media {

namespace {

struct Sound {
    std::string name;
    PcmAudio audio;
};

struct SoundState {
    std::mutex mutex;
    device::StandInLog log;
    std::map<uint32_t, Sound> sounds;
    // Raised before use, so the first id is 4097 and 0 stays free to mean failure.
    uint32_t nextId = 4096;
    bool mix = false;
    // Owns the queues still sounding; without it a queue would lose its last owner here when
    // play() returns.
    std::vector<std::shared_ptr<OutputQueue>> playing;
};

SoundState& sounds() {
    static base::NoDestructor<SoundState> state;
    static base::ResetRegistry::Registration registration("media::SystemSound", [] { SystemSound::reset(); });
    return *state;
}

} // namespace

device::StandInLog& SystemSound::log() {
    return sounds().log;
}

// Reads the file before taking the lock, so other calls do not wait for the disk. Returns 0 if it
// cannot be read.
uint32_t SystemSound::create(const std::filesystem::path& file) {
    auto audio = Wav::readFile(file);
    if (!audio) {
        return 0;
    }
    SoundState& s = sounds();
    std::lock_guard lock(s.mutex);
    const uint32_t id = ++s.nextId;
    s.sounds[id] = Sound{file.filename().string(), Wav::toMono(*audio, audio->sampleRate)};
    return id;
}

void SystemSound::dispose(uint32_t soundId) {
    std::lock_guard lock(sounds().mutex);
    sounds().sounds.erase(soundId);
}

// An unknown id does nothing and leaves no log line.
void SystemSound::play(uint32_t soundId) {
    SoundState& s = sounds();
    if (soundId == kVibrate) {
        s.log.append("vibrate");
        return;
    }
    PcmAudio audio;
    {
        std::lock_guard lock(s.mutex);
        auto it = s.sounds.find(soundId);
        if (it == s.sounds.end()) {
            return;
        }
        s.log.append("sound " + std::to_string(soundId) + " " + it->second.name);
        if (!s.mix) {
            return;
        }
        // Copied so that the queue work below runs without the lock and a dispose() meanwhile
        // cannot take the samples away.
        audio = it->second.audio;
    }
    auto queue =
        OutputQueue::create(audio.sampleRate, OutputQueue::CallbackThread::MainRunLoop, [](OutputQueue& q, int) {
            // Dropped after the queue's own call has returned.
            const OutputQueue* done = &q;
            // Only the address is kept, to be compared and never dereferenced, since reset() may
            // drop the queue before this task runs.
            base::RunLoop::main().post([done] {
                std::lock_guard lock(sounds().mutex);
                std::erase_if(sounds().playing, [done](const auto& p) { return p.get() == done; });
            });
        });
    if (!queue) {
        return;
    }
    // One buffer holds the whole sound, so its callback marks the end: 8000 samples at 16000 Hz
    // come back after half a second.
    queue->enqueue(queue->allocateBuffer(audio.samples.size()), audio.samples);
    queue->start();
    std::lock_guard lock(s.mutex);
    s.playing.push_back(std::move(queue));
}

void SystemSound::playAlert(uint32_t soundId) {
    play(soundId);
    play(kVibrate);
}

void SystemSound::setMixIntoOutput(bool mix) {
    std::lock_guard lock(sounds().mutex);
    sounds().mix = mix;
}

// The id counter is not restarted: if 4097 was given out before, the next sound gets 4098, and a
// stale id matches nothing.
void SystemSound::reset() {
    SoundState& s = sounds();
    std::lock_guard lock(s.mutex);
    s.log.clear();
    s.sounds.clear();
    s.mix = false;
    s.playing.clear();
}

} // namespace media
