/*
 * Queues chat voices and hands them to the audio manager once their files are on disk.
 * addToPlayList() remembers an element by its id and queues it if the file exists; otherwise a
 * download is awaited, and its success notice adds the element again and starts play.
 * prepareToPlay() moves the queue into the audio manager with the element id as user info. The
 * manager's delegate calls bring that id back, which is how the voice now playing is tracked and
 * the start and end notifications are posted.
 */
#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"

#include "KCCommon/DataPersistence/KCChatFileStore.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSAudioDownloadQueue.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"

#include "platform/base/FileManager.h"
#include "platform/base/SharedInstance.h"

#include <charconv>

namespace {

// Text without leading digits, or a number too large for 64 bits, leaves the value at 0; "12ab"
// gives 12.
int64_t parseId(std::string_view text) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::shared_ptr<KSAudioPlayListManager> KSAudioPlayListManager::sharedInstance() {
    return base::SharedInstance<KSAudioPlayListManager>::get([] {
        auto manager = std::make_shared<KSAudioPlayListManager>(base::PassKey<KSAudioPlayListManager>());
        // Registering inside the factory adds the delegate once for each instance made.
        AudioManager::sharedInstance()->addDelegate(manager);
        return manager;
    });
}

void KSAudioPlayListManager::resetForTesting() {
    const auto old = base::SharedInstance<KSAudioPlayListManager>::take();
    const auto audio = base::SharedInstance<AudioManager>::peek();
    // Without an audio manager there is no delegate entry to remove.
    if (old && audio) {
        audio->removeDelegate(old.get());
    }
}

KSAudioPlayListManager::~KSAudioPlayListManager() = default;

std::string KSAudioPlayListManager::pathForElement(const KSAudioElement& element) {
    const std::string url = element.audioUrl().value_or("");
    // A leading slash marks a local file, which is used where it lies. Other voices get a path
    // built from the element, both user ids and the direction, with 0 for a missing own id.
    if (!url.empty() && url.front() == '/') {
        return url;
    }
    const std::string userId = std::to_string(KCMainUser::sharedInstance()->userId().value_or(0));
    return KCChatFileStore::chatResourcePathByElementId(element.elementId(), userId, element.targetUserId(),
                                                        element.isSend());
}

bool KSAudioPlayListManager::addToPlayList(const std::shared_ptr<KSAudioElement>& element) {
    sequence_.check();
    if (!element) {
        return false;
    }
    // Stored before the file check because the download notice carries only an id and finds the
    // element through this map. A false result therefore means null or not on disk yet, and a
    // waiting element is still remembered.
    elements_[element->elementId()] = element;
    if (!cacheAudioOfItem(element)) {
        return false;
    }
    playList_.push_back(element);
    return true;
}

bool KSAudioPlayListManager::cacheAudioOfItem(const std::shared_ptr<KSAudioElement>& element) {
    sequence_.check();
    const std::string path = pathForElement(*element);
    const auto downloads = KSAudioDownloadQueue::sharedInstance();
    // Asked before the file check, so a path that already exists while its download still runs is
    // not taken for a finished voice.
    if (downloads->downloadingMsg(element->elementId())) {
        observeDownload(element->elementId());
        return false;
    }
    if (base::FileManager::fileExists(path)) {
        return true;
    }
    // The observer is in place before the download starts, so even an immediate result is not
    // missed.
    observeDownload(element->elementId());
    downloads->downloadAudioFile(element->audioUrl().value_or(""), path, element->elementId(),
                                 parseId(element->targetUserId()));
    return false;
}

void KSAudioPlayListManager::observeDownload(const std::string& elementId) {
    // One observer for each id: a second would handle the same notice again and could queue the
    // voice twice.
    if (downloadObservers_.contains(elementId)) {
        return;
    }
    // The notification centre holds the callback, so a weak pointer keeps it from extending the
    // manager's life.
    std::weak_ptr<KSAudioPlayListManager> weak = weak_from_this();
    downloadObservers_[elementId] = base::NotificationCenter::defaultCenter().addObserver(
        KSAudioDownloadQueue::downloadNotificationName(elementId), base::mainQueue(),
        [weak](const base::Notification& notification) {
            auto self = weak.lock();
            const auto object = notification.objectAs<base::Value>();
            if (self && object) {
                self->audioDownloadNotification(*object);
            }
        });
}

void KSAudioPlayListManager::audioDownloadNotification(const base::Value& object) {
    const auto elementId = object["elementId"].asString();
    // A missing result counts as a failure. The element stays in the map, and adding it again can
    // start a new download.
    if (!elementId || !object["result"].asBool().value_or(false)) {
        return;
    }
    const auto it = elements_.find(std::string(*elementId));
    // After clearAll() the id is unknown, and a late notice must not bring the voice back.
    if (it == elements_.end()) {
        return;
    }
    if (addToPlayList(it->second)) {
        play();
    }
}

void KSAudioPlayListManager::play() {
    sequence_.check();
    if (prepareToPlay()) {
        AudioManager::sharedInstance()->play();
    }
}

bool KSAudioPlayListManager::prepareToPlay() {
    sequence_.check();
    auto manager = AudioManager::sharedInstance();
    // While the manager plays or records, the voices stay queued here. True means that at least
    // one was handed over.
    if (manager->playing() || manager->recording() || playList_.empty()) {
        return false;
    }
    while (!playList_.empty()) {
        const auto element = playList_.front();
        playList_.pop_front();
        // The id travels as user info, and the start, finish and failure callbacks depend on
        // getting it back.
        manager->addToPlayList(pathForElement(*element), base::Value(element->elementId()));
    }
    return true;
}

void KSAudioPlayListManager::clearAll() {
    sequence_.check();
    downloadObservers_.clear();
    playList_.clear();
    elements_.clear();
    // The end notice goes out even when nothing was playing, then without an id.
    postEnd(playingElementId_);
    playingElementId_.reset();
    waitingForRecord_ = false;
}

void KSAudioPlayListManager::removeItemsFromPlayList(const std::vector<std::shared_ptr<KSAudioElement>>& elements) {
    sequence_.check();
    bool found = false;
    for (const auto& element : elements) {
        // The playing voice is matched by id, but queued ones are erased by pointer, so another
        // object with the same id stays queued. Null entries are passed over here.
        found = found || (playingElementId_ && element && element->elementId() == *playingElementId_);
        std::erase(playList_, element);
    }
    auto manager = AudioManager::sharedInstance();
    if (found) {
        postEnd(playingElementId_);
        playingElementId_.reset();
        // The manager's finished notice for this voice is the one just posted.
        removingPlaying_ = true;
        manager->stopPlay();
        removingPlaying_ = false;
        // Play goes on if voices were handed over just now or if the manager still holds some from
        // before.
        if (prepareToPlay() || !manager->audioPlayList().empty()) {
            manager->play();
        }
        return;
    }
    // With nothing left to play, the system's music can come back.
    if (playList_.empty() && !manager->playing()) {
        manager->resumeSystemMusic();
    }
}

void KSAudioPlayListManager::postEnd(const std::optional<std::string>& elementId) {
    auto& center = base::NotificationCenter::defaultCenter();
    if (elementId) {
        center.post(KSChatAudioEndPlayNotification, std::make_shared<std::string>(*elementId));
    } else {
        center.post(KSChatAudioEndPlayNotification);
    }
}

void KSAudioPlayListManager::audioStartPlayWithInfo(AudioManager&, const base::Value& info) {
    sequence_.check();
    // A play whose user info is no string was not queued by this class and is ignored.
    const auto elementId = info["userInfo"].asString();
    if (!elementId) {
        return;
    }
    playingElementId_ = std::string(*elementId);
    base::NotificationCenter::defaultCenter().post(KSChatAudioStartPlayNotification,
                                                   std::make_shared<std::string>(*playingElementId_));
}

void KSAudioPlayListManager::playAudioFinishedWithInfo(AudioManager&, const base::Value& info) {
    sequence_.check();
    ended(info);
}

// A failed voice ends like a finished one, so listeners are told and the queue is not held up by
// it.
void KSAudioPlayListManager::playAudioFailedWithInfo(AudioManager&, const base::Value& info) {
    sequence_.check();
    ended(info);
}

void KSAudioPlayListManager::ended(const base::Value& info) {
    const auto elementId = info["userInfo"].asString();
    if (!elementId || removingPlaying_) {
        return;
    }
    // Cleared before the notice, so a listener that calls clearAll() in response does not cause a
    // second end notice with this id.
    playingElementId_.reset();
    postEnd(std::string(*elementId));
    // While a recording is awaited, neither the next voices nor the system's music may start.
    if (waitingForRecord_) {
        return;
    }
    if (!playList_.empty()) {
        prepareToPlay();
    } else {
        AudioManager::sharedInstance()->resumeSystemMusic();
    }
}

void KSAudioPlayListManager::audioManagerBeginInterruption(AudioManager& manager) {
    sequence_.check();
    // Finished voices stay in the map until clearAll(), so this asks whether any voice was added
    // since then, not whether one is playing now.
    if (!elements_.empty()) {
        manager.stopPlay();
    }
}
