/*
 * Runs voice playback, recording and short system sounds over one shared audio session. Items wait
 * in a play list; play moves one into current_ and hands it to the file player or to a new
 * streamer, and the players' end and error reports meet in itemEnded, which clears current_, tells
 * the delegates and goes on to the next item. A recording may still be starting when its stop
 * arrives, which recordState_ keeps track of. interrupteOthers_ remembers that other audio was
 * playing, so that resetDevice can hand the session back.
 */
#include "KNClasses/Floors/Audio/AudioManager.h"

#include "KNClasses/Floors/Audio/AudioQueuePlayer.h"
#include "KNClasses/Floors/Audio/AudioQueueRecorder.h"
#include "KNClasses/Floors/Audio/MP3AudioEncoder.h"
#include "KNClasses/Floors/Audio/OggAudioDecoder.h"
#include "KNClasses/Floors/Audio/OggAudioEncoder.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Lifecycle.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/WeakCallback.h"
#include "platform/media/AudioSession.h"
#include "platform/media/Mp3.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/Application.h"

#include <atomic>

namespace {

// One try at once and ten more half a second apart: eleven tries over about 5 seconds before
// interruption gives up.
constexpr int kInterruptionRetries = 10;
constexpr double kInterruptionRetryDelay = 0.5;
constexpr double kReactivationDelay = 0.5;

// The ear near the phone, and whether the session was set up for playback, for the process.
struct SessionFlags {
    // nearEar() reads this without a sequence check, so it has to be atomic.
    std::atomic<bool> nearEar{false};
    std::atomic<bool> configured{false};

    void clear() {
        nearEar = false;
        configured = false;
    }
};

SessionFlags& sessionFlags() {
    static base::NoDestructor<SessionFlags> flags;
    // A function static, so the reset is registered once, on first use of the flags.
    static const base::ResetRegistry::Registration reset("AudioManager session flags", [] { flags->clear(); });
    return *flags;
}

media::AudioSession& session() {
    return media::AudioSession::sharedInstance();
}

base::Value errorValue(const base::Status& error) {
    base::Value value;
    value.set("domain", base::Value(error.domain()));
    value.set("code", base::Value(error.code()));
    value.set("message", base::Value(AudioError::description(error)));
    return value;
}

} // namespace

// --- Creation

std::shared_ptr<AudioManager> AudioManager::sharedInstance() {
    return base::SharedInstance<AudioManager>::get([] {
        auto manager = std::make_shared<AudioManager>(base::PassKey<AudioManager>());
        // Done after make_shared, because weak references to the manager cannot be taken inside
        // its constructor.
        manager->observeApplication();
        return manager;
    });
}

void AudioManager::resetForTesting() {
    base::SharedInstance<AudioManager>::take();
    // The flags live outside the manager, so dropping the instance alone would carry them into the
    // next one.
    sessionFlags().clear();
}

AudioManager::AudioManager(base::PassKey<AudioManager>) {}

AudioManager::~AudioManager() {
    // The observers go first, so that no application notice arrives while the rest is torn down.
    observers_.clear();
    for (const auto& [path, soundId] : systemSoundFileDictionary_) {
        media::SystemSound::dispose(soundId);
    }
    if (audioPlayer_) {
        audioPlayer_->stop();
    }
    if (audioStreamerPlayer_) {
        // Detached before stop, so the streamer does not report this stop to the manager.
        audioStreamerPlayer_->setDelegate({});
        audioStreamerPlayer_->stop();
    }
    if (audioRecorder_) {
        audioRecorder_->stop();
    }
}

void AudioManager::observeApplication() {
    auto& center = base::NotificationCenter::defaultCenter();
    // Wraps a method so that it runs on the manager if that still exists; the observers therefore
    // do not keep it alive.
    auto call = [this](void (AudioManager::*method)()) {
        return base::bindWeak(this, [method](AudioManager& self, const base::Notification&) { (self.*method)(); });
    };
    observers_.push_back(center.addObserver(base::kApplicationDidBecomeActiveNotification, base::mainQueue(),
                                            call(&AudioManager::applicationDidBecomeActive)));
    observers_.push_back(center.addObserver(base::kApplicationWillResignActiveNotification, base::mainQueue(),
                                            call(&AudioManager::applicationWillResignActive)));
    observers_.push_back(center.addObserver(media::AudioSession::kProximityStateDidChangeNotification,
                                            base::mainQueue(), call(&AudioManager::proximityStateChanged)));
}

std::shared_ptr<AudioPlayer> AudioManager::defaultAudioPlayer() {
    auto player = AudioQueuePlayer::create();
    player->registerAudioDecoder(std::make_unique<OggAudioDecoder>());
    return player;
}

std::shared_ptr<AudioRecorder> AudioManager::defaultAudioRecorder() {
    auto recorder = std::make_shared<AudioQueueRecorder>();
    recorder->registeEncoder(std::make_unique<OggAudioEncoder>());
    recorder->registeEncoder(std::make_unique<MP3AudioEncoder>());
    return recorder;
}

std::shared_ptr<AudioStreamer> AudioManager::defaultAudioStreamPlayer() {
    return AudioStreamer::create(std::nullopt);
}

void AudioManager::setAudioPlayer(std::shared_ptr<AudioPlayer> player) {
    sequence_.check();
    audioPlayer_ = std::move(player);
    if (audioPlayer_) {
        audioPlayer_->setDelegate(weak_from_this());
    }
}

void AudioManager::setAudioRecorder(std::shared_ptr<AudioRecorder> recorder) {
    sequence_.check();
    audioRecorder_ = std::move(recorder);
}

void AudioManager::setAudioStreamerPlayer(std::shared_ptr<AudioStreamer> streamer) {
    sequence_.check();
    // The old streamer is detached, not stopped: callers that want silence stop it first, as
    // stopPlay does. Passing null just drops it.
    if (audioStreamerPlayer_) {
        audioStreamerPlayer_->setDelegate({});
    }
    audioStreamerPlayer_ = std::move(streamer);
    if (audioStreamerPlayer_) {
        audioStreamerPlayer_->setDelegate(weak_from_this());
    }
}

// --- Notices

base::Value AudioManager::infoFor(const AudioPlayObject& item, const base::Status* error) {
    // Every present value is included: a failure without a tag still carries its error.
    base::Value info;
    info.set("audioFilePath", base::Value(item.audioFilePath));
    if (!item.userInfo.isNull()) {
        info.set("userInfo", item.userInfo);
    }
    if (error) {
        info.set("error", errorValue(*error));
    }
    return info;
}

template <class F> void AudioManager::notify(F&& f) {
    delegates_.notify(std::forward<F>(f));
}

void AudioManager::noticeCurrent(Notice notice, bool keepAwake) {
    if (!current_) {
        return;
    }
    // Built before the delegates run, since one of them may stop playback and so empty current_.
    const base::Value info = infoFor(*current_);
    setIdleTimerDisabled(keepAwake);
    notify([&](AudioManagerDelegate& d) { (d.*notice)(*this, info); });
}

void AudioManager::setIdleTimerDisabled(bool disabled) {
    ui::Application::sharedInstance().setIdleTimerDisabled(disabled);
}

void AudioManager::addDelegate(const std::shared_ptr<AudioManagerDelegate>& delegate) {
    sequence_.check();
    delegates_.add(delegate);
}

void AudioManager::removeDelegate(const AudioManagerDelegate* delegate) {
    sequence_.check();
    delegates_.remove(delegate);
}

void AudioManager::removeAllDelegates() {
    sequence_.check();
    delegates_.clear();
}

// --- Play list

void AudioManager::addToPlayList(const std::string& path, base::Value userInfo) {
    sequence_.check();
    addToPlayList(path, 1, std::move(userInfo));
}

void AudioManager::addToPlayList(const std::string& path, int audioType, base::Value userInfo) {
    sequence_.check();
    audioPlayList_.push_back(AudioPlayObject{path, std::move(userInfo), audioType, 1});
}

void AudioManager::addOnlineFileToPlayList(const std::string& url, int audioType, base::Value userInfo) {
    sequence_.check();
    audioPlayList_.push_back(AudioPlayObject{url, std::move(userInfo), audioType, 0});
}

void AudioManager::removeFromPlayListByFilePath(const std::string& path) {
    sequence_.check();
    // Waiting items are searched first and one match is removed. If "a" is playing and also
    // waiting twice, one call takes out one waiting entry and the playing one goes on.
    for (auto it = audioPlayList_.begin(); it != audioPlayList_.end(); ++it) {
        if (it->audioFilePath == path) {
            audioPlayList_.erase(it);
            return;
        }
    }
    if (current_ && current_->audioFilePath == path) {
        // stopPlay reports the item as finished but does not advance the list, so play is called
        // to start the next one. With nothing waiting it returns at once.
        stopPlay();
        play();
    }
}

void AudioManager::clearPlayList() {
    sequence_.check();
    audioPlayList_.clear();
}

// True while an item is in progress, a paused one included; isPlaying leaves the paused one out. A
// stream waiting for data counts in both.
bool AudioManager::playing() const {
    sequence_.check();
    const bool file = audioPlayer_ && (audioPlayer_->playing() || audioPlayer_->paused());
    const bool stream = audioStreamerPlayer_ && (audioStreamerPlayer_->isPlaying() ||
                                                 audioStreamerPlayer_->isPaused() || audioStreamerPlayer_->isWaiting());
    return file || stream;
}

bool AudioManager::isPlaying() const {
    sequence_.check();
    return (audioPlayer_ && audioPlayer_->playing()) ||
           (audioStreamerPlayer_ && (audioStreamerPlayer_->isPlaying() || audioStreamerPlayer_->isWaiting()));
}

bool AudioManager::isPaused() const {
    sequence_.check();
    return (audioPlayer_ && audioPlayer_->paused()) || (audioStreamerPlayer_ && audioStreamerPlayer_->isPaused());
}

// Resumes a paused player, or else starts the next item, passing over files that fail until one
// starts or the list runs out. Does nothing while recording or while something already plays, so
// it may be called after each change of the list.
void AudioManager::play() {
    sequence_.check();
    if (recording() || (audioPlayer_ && audioPlayer_->playing()) ||
        (audioStreamerPlayer_ && (audioStreamerPlayer_->isPlaying() || audioStreamerPlayer_->isWaiting()))) {
        return;
    }
    if (audioPlayList_.empty() && !current_) {
        return;
    }
    prepareDeviceForPlay();
    if (session().otherAudioIsPlaying()) {
        // interruption also writes this flag and makes no sequence check, hence the lock.
        std::lock_guard lock(monitor_);
        interrupteOthers_ = true;
    }
    // A paused player comes before anything waiting, and the delegates hear of a replay instead of
    // a start.
    if (audioPlayer_ && audioPlayer_->paused()) {
        (void)audioPlayer_->playWithError();
        noticeCurrent(&AudioManagerDelegate::replayAudioWithInfo, true);
        return;
    }
    if (audioStreamerPlayer_ && audioStreamerPlayer_->isPaused()) {
        audioStreamerPlayer_->start();
        noticeCurrent(&AudioManagerDelegate::replayAudioWithInfo, true);
        return;
    }
    if (audioPlayList_.empty() && !current_) {
        resetDevice();
        return;
    }
    // One item per pass. With a broken file followed by a good one, the first pass reports the
    // failure and clears current_, and the second takes the good one and returns.
    for (;;) {
        // An item still held in current_ is started again; the front of the list is taken only
        // when there is none.
        if (!current_) {
            current_ = std::move(audioPlayList_.front());
            audioPlayList_.pop_front();
        }
        // Type 1 is a local file for the file player; other values are streamed, with
        // audioFilePath holding the address.
        if (current_->voiceAudioPlayType == 1) {
            // Starts out as a failure, so a missing player or a refused file is reported as having
            // no decoder. Only playWithError replaces it with its own result.
            AudioResult<> played = base::fail(AudioError::player(1, AudioPlayer::kNoDecoderMessage));
            if (audioPlayer_ && audioPlayer_->prepareWithContentsOfURL(current_->audioFilePath)) {
                played = audioPlayer_->playWithError();
            }
            if (played) {
                const base::Value info = infoFor(*current_);
                setIdleTimerDisabled(true);
                notify([&](AudioManagerDelegate& d) { d.audioStartPlayWithInfo(*this, info); });
                return;
            }
            const base::Status& error = played.error();
            session().setCategory(media::SessionCategory::RecordAudio);
            session().setCategory(media::SessionCategory::PlayAndRecord);
            // The info needs the item, so it is built before current_ is cleared; clearing comes
            // before the notice so that delegates no longer find the failed item there.
            const base::Value info = infoFor(*current_, &error);
            current_.reset();
            setIdleTimerDisabled(false);
            notify([&](AudioManagerDelegate& d) { d.playAudioFailedWithInfo(*this, info); });
        } else {
            // Each online item gets its own streamer. Reports of the one it replaces are then
            // turned away by isCurrentStreamer.
            setAudioStreamerPlayer(AudioStreamer::create(current_->audioFilePath));
            audioStreamerPlayer_->start();
            const base::Value info = infoFor(*current_);
            setIdleTimerDisabled(true);
            notify([&](AudioManagerDelegate& d) { d.audioStartPlayWithInfo(*this, info); });
            return;
        }
        // Reached after a failure only, since a successful start has returned by now.
        if (audioPlayList_.empty()) {
            resetDevice();
            return;
        }
    }
}

// Ends the current item and releases the session. Delegates hear the same finish notice as for an
// item played to its end. Waiting items stay in the list, and none is started from here.
void AudioManager::stopPlay() {
    sequence_.check();
    bool stopped = false;
    if (audioPlayer_ && (audioPlayer_->playing() || audioPlayer_->paused())) {
        audioPlayer_->stop();
        stopped = true;
    } else if (audioStreamerPlayer_ && (audioStreamerPlayer_->isPlaying() || audioStreamerPlayer_->isPaused() ||
                                        audioStreamerPlayer_->isWaiting())) {
        // Detached first, so that the finish notice below is the one the delegates get, not a
        // second one by way of itemEnded.
        audioStreamerPlayer_->setDelegate({});
        audioStreamerPlayer_->stop();
        stopped = true;
    }
    if (stopped && current_) {
        const base::Value info = infoFor(*current_);
        // Cleared before the notice, so that a delegate calling play gets the next item and not
        // this one again.
        current_.reset();
        setIdleTimerDisabled(false);
        notify([&](AudioManagerDelegate& d) { d.playAudioFinishedWithInfo(*this, info); });
    }
    setAudioStreamerPlayer(nullptr);
    sessionFlags().nearEar = false;
    session().setProximityMonitoringEnabled(false);
    // Also done when nothing was playing, so whoever goes on to use the session has to activate it
    // again, as startRecord does.
    session().setActive(false);
}

// Keeps current_, which lets a later play resume the item. The screen may sleep again while
// paused, and the proximity sensor goes off whether or not there was something to pause.
void AudioManager::pasusePlay() {
    sequence_.check();
    if (audioPlayer_ && audioPlayer_->playing()) {
        audioPlayer_->pause();
    } else if (audioStreamerPlayer_ && (audioStreamerPlayer_->isPlaying() || audioStreamerPlayer_->isWaiting())) {
        audioStreamerPlayer_->pause();
    } else {
        session().setProximityMonitoringEnabled(false);
        return;
    }
    noticeCurrent(&AudioManagerDelegate::playAudioPauseWithInfo, false);
    session().setProximityMonitoringEnabled(false);
}

double AudioManager::getPlayingTotalTimeLen() const {
    sequence_.check();
    return playing() && audioPlayer_ ? audioPlayer_->getPlayingTotalTimeLen() : 0;
}

// The file player answers while it plays or is paused; otherwise the streamer's progress counts,
// and 0 when that is missing or idle.
double AudioManager::getPlayedTimeLen() const {
    sequence_.check();
    if (audioPlayer_ && (audioPlayer_->playing() || audioPlayer_->paused())) {
        return audioPlayer_->getPlayedTime();
    }
    if (!audioStreamerPlayer_ || audioStreamerPlayer_->isIdle()) {
        return 0;
    }
    return audioStreamerPlayer_->progress();
}

float AudioManager::averagePower() const {
    sequence_.check();
    // A running recording takes precedence over playback. Streams have no level here, so during
    // one the result is 0.
    if (recordState_ == 3 && audioRecorder_) {
        return audioRecorder_->averagePower();
    }
    return audioPlayer_ && audioPlayer_->playing() ? audioPlayer_->averagePower() : 0;
}

float AudioManager::peakPower() const {
    sequence_.check();
    if (recordState_ == 3 && audioRecorder_) {
        return audioRecorder_->peakPower();
    }
    return audioPlayer_ && audioPlayer_->playing() ? audioPlayer_->peakPower() : 0;
}

float AudioManager::getEstimateDuration(const std::string& path) {
    const auto seconds = media::estimatedDuration(path);
    // -1 tells a file whose length cannot be estimated from one of length 0.
    return seconds ? static_cast<float>(*seconds) : -1.0f;
}

// --- Recording

std::optional<base::Value> AudioManager::defaultAudioSettingByType(int type) {
    // startRecordThread relies on the empty result to turn away an unknown type before the
    // recorder is touched.
    if (type != kRecordTypeSpeex && type != kRecordTypeMp3) {
        return std::nullopt;
    }
    base::Value settings;
    // Speex is recorded at 8000 samples a second and MP3 at 16000. With one channel of 16 bits
    // that makes 16000 and 32000 bytes of raw sound a second to encode.
    settings.set("rate", base::Value(type == kRecordTypeSpeex ? 8000 : 16000));
    settings.set("channels", base::Value(1));
    settings.set("duration", base::Value(0));
    settings.set("bitsPerChannel", base::Value(16));
    settings.set("audiotype", base::Value(type));
    return settings;
}

// recordState_ is 0 when idle, 1 while a start is running, 2 when a stop was asked for during that
// start, and 3 while recording. The start runs in startRecordThread and is settled by
// startRecordThreadFinished, so the caller learns of a failure from the delegates and not from a
// return value.
void AudioManager::startRecord(const std::string& path, int audioType) {
    sequence_.check();
    stopPlay();
    // Has to follow stopPlay, which deactivates the session.
    session().setActive(true);
    session().setCategory(media::SessionCategory::PlayAndRecord);
    if (recordState_ == 3) {
        return;
    }
    const int previous = recordState_;
    recordState_ = 1;
    // A quick start, stop, start takes the state through 0, 1, 2 and back to 1; the pending start
    // then moves it to 3 instead of being undone.
    if (previous == 2) {
        return; // the start still running finishes into this recording
    }
    if (session().otherAudioIsPlaying()) {
        {
            // The lock is given up before the recorder starts, so it is not held during the start.
            std::lock_guard lock(monitor_);
            interrupteOthers_ = true;
        }
        // With other audio playing, the start runs right here on the calling thread; otherwise it
        // goes to the global queue below.
        startRecordThread(path, audioType);
        return;
    }
    base::postWeak(base::DispatchQueue::global(), this,
                   [path, audioType](AudioManager& self) { self.startRecordThread(path, audioType); });
}

// May run on a background queue, so it leaves recordState_ alone and posts the result to the main
// queue, where the state is changed.
void AudioManager::startRecordThread(std::string path, int type) {
    const auto settings = defaultAudioSettingByType(type);
    if (!settings) {
        return; // nothing is recorded for an unknown type, and no error arises
    }
    // Stays a failure if there is no recorder, so that case is reported like a refused file.
    AudioResult<> recorded = base::fail(AudioError::recorder(1, AudioRecorder::kNoFileMessage));
    if (audioRecorder_) {
        recorded = audioRecorder_->recordWithURL(std::filesystem::path(path), *settings);
    }
    if (recorded) {
        // Sent to the main queue because this code may be on a background one, and the idle timer
        // belongs to the application object.
        base::mainQueue().async([] { ui::Application::sharedInstance().setIdleTimerDisabled(true); });
    } else {
        session().setCategory(media::SessionCategory::PlayAndRecord);
        session().setCategory(media::SessionCategory::RecordAudio);
    }
    base::postWeak(base::mainQueue(), this,
                   [recorded](AudioManager& self) { self.startRecordThreadFinished(recorded); });
}

void AudioManager::startRecordThreadFinished(const AudioResult<>& recorded) {
    // The stop came while the start was running. The recorder is stopped now, whether or not the
    // start worked, and the delegates get no failure notice, since the caller had already given
    // the recording up.
    if (recordState_ == 2) {
        recordState_ = 0;
        if (audioRecorder_) {
            audioRecorder_->stop();
        }
        // With nothing left to play, the session goes back to the audio that was interrupted;
        // otherwise it is set up for playback again.
        if (audioPlayList_.empty() && interrupteOthers_) {
            resetDevice();
        } else {
            base::postWeak(base::mainQueue(), this, [](AudioManager& self) { self.activeAudioSessionByPlay(); });
        }
        return;
    }
    if (!recorded) {
        // Put back to idle before the notice, so that a delegate reading the recording time or
        // starting again does not meet the failed attempt.
        recordState_ = 0;
        setIdleTimerDisabled(false);
        notify([&](AudioManagerDelegate& d) { d.recordAudioFailedWithError(*this, recorded.error()); });
        if (audioPlayList_.empty() && interrupteOthers_) {
            resetDevice();
        }
        return;
    }
    // From here on the recording time and the power getters read the recorder.
    recordState_ = 3;
}

// Ends a running recording, or marks one that is still starting. It tells the delegates nothing; a
// caller for whom the stop is a failure has to say so, as applicationWillResignActive does.
void AudioManager::stopRecord() {
    sequence_.check();
    setIdleTimerDisabled(false);
    session().setActive(false);
    if (recordState_ == 3) {
        recordState_ = 0;
        if (audioRecorder_) {
            auto recorder = audioRecorder_;
            // sync waits, so the recorder has stopped by the time this goes on. The local copy
            // keeps it alive meanwhile.
            base::DispatchQueue::global().sync([&recorder] { recorder->stop(); });
        }
        if (audioPlayList_.empty() && interrupteOthers_) {
            resetDevice();
        } else {
            base::postWeak(base::mainQueue(), this, [](AudioManager& self) { self.activeAudioSessionByPlay(); });
        }
    } else if (recordState_ == 1) {
        // There is nothing to stop yet; startRecordThreadFinished sees the 2 and stops the
        // recorder then.
        recordState_ = 2;
    }
    // After resetDevice above, interrupteOthers_ is already false, so this second call only
    // deactivates the session once more.
    resumeSystemMusic();
}

double AudioManager::getRecordTimeLen() const {
    sequence_.check();
    return recordState_ == 3 && audioRecorder_ ? audioRecorder_->getRecordTime() : 0;
}

// --- Session and route

bool AudioManager::hasHeadset() const {
    sequence_.check();
    // Matched by parts of the name, so variants such as "HeadsetInOut" count as well. An empty
    // route counts as no headset.
    const std::string route = session().route();
    return !route.empty() &&
           (route.find("Headphone") != std::string::npos || route.find("Headset") != std::string::npos);
}

bool AudioManager::nearEar() {
    return sessionFlags().nearEar;
}

// Chooses where the sound goes: a headset if there is one, the earpiece while the phone is held to
// the ear, the loudspeaker otherwise. PlayAndRecord uses the earpiece by default, which is why the
// loudspeaker needs an override and the other two cases need none.
void AudioManager::prepareDeviceForPlay() {
    sequence_.check();
    const bool headset = hasHeadset();
    // A headset switches the sensor off even when monitoring is enabled, as the route then does
    // not depend on the ear.
    session().setProximityMonitoringEnabled(headset ? false : proximityMonitoringEnabled_);
    session().setCategory(media::SessionCategory::PlayAndRecord);
    // Reads the session's setting back instead of the member: with the sensor off, a nearEar left
    // from earlier must not keep the sound in the earpiece.
    if (sessionFlags().nearEar && session().proximityMonitoringEnabled()) {
        session().overrideRoute(media::RouteOverride::None);
    } else {
        session().overrideRoute(headset ? media::RouteOverride::None : media::RouteOverride::Speaker);
    }
}

void AudioManager::proximityStateChanged() {
    sequence_.check();
    const bool near = session().proximityState();
    // resetDevice leaves the sensor on while the phone is still at the ear; this is where it is
    // switched off, once the phone is taken away and nothing plays.
    if (!isPlaying() && !near) {
        session().setProximityMonitoringEnabled(false);
        return;
    }
    // Set before the call below, which picks the route by it.
    sessionFlags().nearEar = near;
    prepareDeviceForPlay();
}

// Returns the session to its resting state when playback or recording is over, and lets
// interrupted audio go on. The sensor stays on while the phone is at the ear;
// proximityStateChanged finishes that part.
void AudioManager::resetDevice() {
    sequence_.check();
    sessionFlags().nearEar = false;
    if (!session().proximityState()) {
        session().setProximityMonitoringEnabled(false);
    }
    session().setCategory(media::SessionCategory::PlayAndRecord);
    resumeSystemMusic();
}

void AudioManager::resumeSystemMusic() {
    sequence_.check();
    session().setActive(false);
    // sysMusicPlay is called with this lock held, so it must not take monitor_ itself. Clearing
    // the flag first means one interruption is handed back once.
    std::lock_guard lock(monitor_);
    if (interrupteOthers_) {
        interrupteOthers_ = false;
        sysMusicPlay();
    }
}

void AudioManager::sysMusicPlay() {
    sequence_.check();
    session().setActive(false, true);
}

void AudioManager::applicationDidBecomeActive() {
    sequence_.check();
    applicationActive_ = true;
    initAudioSession();
    // Other audio is left alone when the application comes to the front; the session is taken over
    // only if nothing else is heard.
    if (!session().otherAudioIsPlaying()) {
        activeAudioSession();
    }
}

void AudioManager::initAudioSession() {
    sequence_.check();
    std::lock_guard lock(monitor_);
    // Runs on each return to the front, so without this test the listeners would be added again
    // each time and one interruption would be handled several times.
    if (session().initialized()) {
        return;
    }
    // The session is shared by the process and can outlive the manager, so its listeners hold it
    // weakly.
    std::weak_ptr<AudioManager> weak = weak_from_this();
    session().initialize(base::bindWeak(
        weak, [](AudioManager& self, media::InterruptionState state) { self.interruption(static_cast<int>(state)); }));
    session().addRouteChangeListener(base::bindWeak(weak, [](AudioManager& self, media::RouteChangeReason reason) {
        self.routeChanged(static_cast<int>(reason));
    }));
}

void AudioManager::activeAudioSession() {
    sequence_.check();
    std::lock_guard lock(monitor_);
    // The first activation in the process sets the session's options and returns. Later ones only
    // restore the route, after a delay of half a second. The flag is not the manager's, so a new
    // manager does not configure again.
    if (!sessionFlags().configured) {
        session().setMixWithOthers(false);
        session().setBluetoothInput(true);
        sessionFlags().configured = true;
        session().setCategory(media::SessionCategory::MediaPlayback);
        return;
    }
    base::RunLoop::main().performAfterDelay(
        kReactivationDelay, base::bindWeak(this, [](AudioManager& self) { self.activeAudioSessionByPlay(); }),
        base::RunLoopMode::Default);
}

// Restores the playback route without switching on the proximity sensor. It is posted or delayed
// by its callers, so a recording may have begun in the meantime; the session is then left as that
// recording needs it.
void AudioManager::activeAudioSessionByPlay() {
    sequence_.check();
    if (recording()) {
        return;
    }
    const bool enabled = proximityMonitoringEnabled_;
    // prepareDeviceForPlay reads this member, so it is off for the length of the call and gets its
    // old value back afterwards.
    proximityMonitoringEnabled_ = false;
    prepareDeviceForPlay();
    proximityMonitoringEnabled_ = enabled;
}

void AudioManager::applicationWillResignActive() {
    sequence_.check();
    applicationActive_ = false;
    // Emptied before anything is stopped, so nothing waiting can start in the background, and
    // stopRecord below sees that there is nothing left to play.
    audioPlayList_.clear();
    if (recording()) {
        stopRecord();
        const base::Status error = AudioError::recorder(0, kBackgroundInterruptionMessage);
        // stopRecord sends no notice, so the loss of the recording is reported here, with code 0
        // and the text for the background.
        notify([&](AudioManagerDelegate& d) { d.recordAudioFailedWithError(*this, error); });
    }
    if (playing()) {
        stopPlay();
    }
    resetDevice();
    // Goes further than resetDevice, which keeps the sensor on while the phone is at the ear: in
    // the background it is switched off regardless.
    sessionFlags().nearEar = false;
    session().setProximityMonitoringEnabled(false);
}

void AudioManager::interruption(int state) {
    if (state == static_cast<int>(media::InterruptionState::Begin)) {
        {
            std::lock_guard lock(monitor_);
            // Noted as if other audio were playing, until the end of the interruption shows
            // whether it is.
            interrupteOthers_ = true;
        }
        notify([&](AudioManagerDelegate& d) { d.audioManagerBeginInterruption(*this); });
        return;
    }
    if (state != static_cast<int>(media::InterruptionState::End)) {
        return;
    }
    bool others = session().otherAudioIsPlaying();
    {
        std::lock_guard lock(monitor_);
        // Overwrites the guess made at the beginning with what is heard now.
        interrupteOthers_ = others;
    }
    // Someone else is playing and this manager is not, so the session is not taken back; the
    // delegates are still told that the interruption is over.
    if (!isPlaying() && others) {
        notify([&](AudioManagerDelegate& d) { d.audioManagerEndInterruption(*this); });
        return;
    }
    // Reactivation is retried on the clock instead of sleeping on the listener's thread.
    auto attempt = std::make_shared<std::function<void(int)>>();
    *attempt = [weak = weak_from_this(), attempt](int left) {
        // Locked anew on each try, so the retries do not keep the manager alive between them.
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The last try reports the end even if activation failed, so delegates waiting for it are
        // not left hanging.
        if (session().setActive(true) || left == 0) {
            self->notify([&](AudioManagerDelegate& d) { d.audioManagerEndInterruption(*self); });
            *attempt = nullptr; // breaks the cycle
            return;
        }
        // Common mode lets the retry fire while the user scrolls, which Default mode would hold
        // up.
        base::RunLoop::main().performAfterDelay(
            kInterruptionRetryDelay,
            [attempt, left] {
                if (*attempt) {
                    (*attempt)(left - 1);
                }
            },
            base::RunLoopMode::Common);
    };
    (*attempt)(kInterruptionRetries);
}

void AudioManager::routeChanged(int reason) {
    if (reason == static_cast<int>(media::RouteChangeReason::NewDeviceAvailable)) {
        // Something was plugged in: the sound should follow it, so the loudspeaker override is
        // dropped and the sensor is no longer needed.
        session().setProximityMonitoringEnabled(false);
        session().overrideRoute(media::RouteOverride::None);
    } else if (reason == static_cast<int>(media::RouteChangeReason::OldDeviceUnavailable)) {
        // Something was unplugged. The sound moves to the loudspeaker unless the phone is at the
        // ear, where the earpiece is right.
        if (!session().proximityState()) {
            session().overrideRoute(media::RouteOverride::Speaker);
        }
        // A paused item counts too, so that the route follows the ear once it is resumed.
        if (playing()) {
            session().setProximityMonitoringEnabled(true);
        }
    }
}

// --- System sounds

uint32_t AudioManager::createSystemSoundWithFile(const std::string& path) {
    sequence_.check();
    // One id per path, however often it is asked for; the destructor goes through this map and so
    // disposes each id once.
    if (auto it = systemSoundFileDictionary_.find(path); it != systemSoundFileDictionary_.end()) {
        return it->second;
    }
    const uint32_t soundId = media::SystemSound::create(path);
    // 0 means the sound could not be created. It is not stored, so the next call for that path
    // tries again.
    if (soundId != 0) {
        systemSoundFileDictionary_[path] = soundId;
    }
    return soundId;
}

uint32_t AudioManager::createSystemSoundWithTag(int tag, const std::string& path) {
    sequence_.check();
    const uint32_t soundId = createSystemSoundWithFile(path);
    // A tag only borrows the id of its file, so several tags may share one, and replacing a tag's
    // entry disposes nothing.
    systemSoundTagDictionary_[tag] = soundId;
    return soundId;
}

void AudioManager::playSystemSoundWithSoundId(uint32_t soundId) {
    sequence_.check();
    // Silent when sounds are switched off or the application is not active.
    if (enableSystemSound_ && applicationActive_) {
        media::SystemSound::play(soundId);
    }
}

void AudioManager::playSystemSoundWithTag(int tag) {
    sequence_.check();
    if (auto it = systemSoundTagDictionary_.find(tag); it != systemSoundTagDictionary_.end()) {
        playSystemSoundWithSoundId(it->second);
    }
}

void AudioManager::playSystemSoundWithFile(const std::string& path) {
    sequence_.check();
    // The first call for a path loads the file; later ones find it in the map.
    playSystemSoundWithSoundId(createSystemSoundWithFile(path));
}

void AudioManager::playSystemSoundWithSoundId(uint32_t soundId, bool mixShake) {
    sequence_.check();
    playSystemSoundWithSoundId(soundId);
    // Depends on its own switch and not on enableSystemSound_, so the phone can vibrate with the
    // sound turned off.
    if (mixShake && enableShake_ && applicationActive_) {
        media::SystemSound::play(media::SystemSound::kVibrate);
    }
}

void AudioManager::playSystemSoundWithTag(int tag, bool mixShake) {
    sequence_.check();
    playSystemSoundWithTag(tag);
    // Also vibrates for a tag that was never registered, which makes no sound.
    if (mixShake && enableShake_ && applicationActive_) {
        media::SystemSound::play(media::SystemSound::kVibrate);
    }
}

// --- Players' reports

void AudioManager::itemEnded(const AudioResult<>& played) {
    if (current_) {
        const base::Value info = infoFor(*current_, played ? nullptr : &played.error());
        // Must be empty before play runs below, which would otherwise start the ended item again.
        // The info has been built by then.
        current_.reset();
        setIdleTimerDisabled(false);
        if (!played) {
            notify([&](AudioManagerDelegate& d) { d.playAudioFailedWithInfo(*this, info); });
        } else {
            notify([&](AudioManagerDelegate& d) { d.playAudioFinishedWithInfo(*this, info); });
        }
    }
    // Reached even without a current item, so a stray report still moves the list on.
    if (!audioPlayList_.empty()) {
        play();
    } else {
        resetDevice();
    }
}

void AudioManager::audioPlayerDidFinishPlaying(AudioPlayer&) {
    // An empty result stands for success.
    itemEnded({});
}

void AudioManager::audioPlayerDidOccurError(AudioPlayer&, const base::Status& error) {
    itemEnded(base::fail(error));
}

bool AudioManager::isCurrentStreamer(const AudioStreamer& streamer) const {
    // Compared by address. A streamer that was replaced may still report, and without this test
    // its late end would finish the item that came after it.
    return audioStreamerPlayer_.get() == &streamer;
}

void AudioManager::AudioStreamPlayerStartPlaying(AudioStreamer& streamer) {
    sequence_.check();
    if (isCurrentStreamer(streamer)) {
        noticeCurrent(&AudioManagerDelegate::audioStartPlayWithInfo, true);
    }
}

void AudioManager::audioStreamPlayerBuffingData(AudioStreamer& streamer) {
    sequence_.check();
    if (isCurrentStreamer(streamer)) {
        // The screen is kept awake while a stream waits for data, as it is during playback.
        noticeCurrent(&AudioManagerDelegate::audioPlayBuffingData, true);
    }
}

void AudioManager::audioStreamPlayerReallyPlaying(AudioStreamer& streamer) {
    sequence_.check();
    if (isCurrentStreamer(streamer)) {
        noticeCurrent(&AudioManagerDelegate::audioPlaySuccess, true);
    }
}

void AudioManager::audioStreamPlayerDidFinishPlaying(AudioStreamer& streamer) {
    sequence_.check();
    if (!isCurrentStreamer(streamer)) {
        return;
    }
    itemEnded({});
}

void AudioManager::audioStreamPlayerDidOccurError(AudioStreamer& streamer, const base::Status& error) {
    sequence_.check();
    if (!isCurrentStreamer(streamer)) {
        return;
    }
    // The streamer also reports its end after an error; only the error counts.
    setAudioStreamerPlayer(nullptr);
    // With the streamer dropped, its later end report fails the isCurrentStreamer test and cannot
    // end the next item as well.
    itemEnded(base::fail(error));
}
