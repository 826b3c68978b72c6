/*
 * Builds the play list from the conversation's messages and follows playback through start and end
 * notifications. A tap fills the shared play list; the start notification then marks the element
 * as playing, marks its message read and starts a one-second timer, whose ticks advance the
 * seconds on the row. The end notification sets the element back to idle. Elements are found by id
 * in the host's data source, so notifications for voices not listed there are ignored. A finished
 * recording goes the other way, to the chat controller.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueVoice.h"

#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Floors/Audio/AudioManager.h"
#include "KNClasses/Floors/Audio/KSAudioPlayListManager.h"
#include "KNClasses/Floors/Audio/KSChatRecordManager.h"

#include "KCCommon/KCUserSession.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>

// Walks from the tapped message to the end of the list. With A tapped and unheard, B heard and C
// unheard, A and C are queued. A message not in the list queues nothing, and only its row is
// refreshed.
void KSChatDialogueVoice::toggleAudioPlaying(const KSChatMessagePtr& tapped) {
    sequence_.check();
    const auto& dataSource = host_.dataSource();
    if (!tapped || !dataSource) {
        return;
    }
    const auto playList = KSAudioPlayListManager::sharedInstance();
    const auto stopAll = [&] {
        playList->clearAll();
        AudioManager::sharedInstance()->clearPlayList();
        AudioManager::sharedInstance()->stopPlay();
        audioPlayTimer_.stop();
    };
    const auto messages = dataSource->getAllMessages();
    auto at = std::find(messages.begin(), messages.end(), tapped);
    bool queued = false;
    for (auto it = at; it != messages.end(); ++it) {
        const auto& message = *it;
        const auto voice = std::dynamic_pointer_cast<KSChatDialogueMessage>(message)
                               ? message->lastElementAs<KSAudioElement>()
                               : nullptr;
        if (!voice) {
            continue;
        }
        const bool first = it == at;
        // The member's own voices count as heard, so they play only when tapped themselves.
        const bool heard = message->readStatus() == 1 || message->isSend();
        if (!first && heard) {
            continue;
        }
        // State 1 marks a voice the play list did not take earlier; it is passed over, even when
        // it is the tapped one.
        if (voice->audioState() == 1) {
            continue;
        }
        // A voice that is neither idle nor in state 1, such as one playing (2), ends the walk with
        // everything stopped. This is how a second tap on the playing voice silences it.
        if (voice->audioState() != 0) {
            stopAll();
            break;
        }
        // What played before is cleared only until the first voice is taken; clearing later would
        // drop the voices just queued.
        if (!queued) {
            stopAll();
        }
        if (playList->addToPlayList(voice)) {
            queued = true;
            // A voice already heard is replayed alone, without running on into the unheard ones
            // after it.
            if (first && heard) {
                break;
            }
        } else {
            voice->setAudioState(1);
        }
    }
    if (queued) {
        playList->play();
    }
    host_.updateCellWithMessage(tapped);
}

// Unlike a tap, which may go straight on to another voice, this ends playback altogether and so
// gives the system's music back.
void KSChatDialogueVoice::stopPlayingAudio() {
    sequence_.check();
    audioPlayTimer_.stop();
    KSAudioPlayListManager::sharedInstance()->clearAll();
    const auto audio = AudioManager::sharedInstance();
    audio->clearPlayList();
    audio->stopPlay();
    audio->resumeSystemMusic();
}

void KSChatDialogueVoice::audioStartPlayNotification(const std::string& elementId) {
    sequence_.check();
    const auto& dataSource = host_.dataSource();
    const auto voice = dataSource
                           ? std::dynamic_pointer_cast<KSAudioElement>(dataSource->getElementWithElementId(elementId))
                           : nullptr;
    if (!voice) {
        return;
    }
    voice->setTimePlayed(0);
    voice->setAudioState(2);
    playingAudioElement_ = voice;
    // Counts on while the list scrolls.
    audioPlayTimer_.start(1.0, true, base::bindWeak(this, [](KSChatDialogueVoice& self) { self.onAudioPlayTimer(); }),
                          base::RunLoopMode::Common);
    // The read mark goes to both the message in the list and the store: the first lets the next
    // tap skip it, the second keeps it for later visits.
    if (const auto message = host_.messageForElement(*voice)) {
        message->setReadStatus(1);
        if (const auto member = KCUserSession::current()) {
            member->messages().updateReadStatusForMessageWithLocalMessageId(message->objectId(), true);
        }
        host_.updateCellWithMessage(message);
    }
}

void KSChatDialogueVoice::audioEndPlayNotification(const std::string& elementId) {
    sequence_.check();
    const auto& dataSource = host_.dataSource();
    const auto voice = dataSource
                           ? std::dynamic_pointer_cast<KSAudioElement>(dataSource->getElementWithElementId(elementId))
                           : nullptr;
    if (!voice) {
        return;
    }
    voice->setTimePlayed(0);
    voice->setAudioState(0);
    if (const auto message = host_.messageForElement(*voice)) {
        host_.updateCellWithMessage(message);
    }
    // Cleared only if the ended voice is still the current one, as the next voice may have started
    // already and taken its place.
    if (voice == playingAudioElement_) {
        playingAudioElement_.reset();
    }
}

void KSChatDialogueVoice::onAudioPlayTimer() {
    sequence_.check();
    // The end notification leaves the timer running, so ticks between two voices find no element
    // and do nothing.
    if (!playingAudioElement_) {
        return;
    }
    playingAudioElement_->setTimePlayed(playingAudioElement_->timePlayed() + 1);
    if (const auto message = host_.messageForElement(*playingAudioElement_)) {
        host_.updateCellWithMessage(message);
    }
}

std::optional<gfx::Rect> KSChatDialogueVoice::recorderBounds() {
    sequence_.check();
    return host_.hostView()->bounds();
}

void KSChatDialogueVoice::recordFinished(KSChatRecordManager& manager, bool success) {
    sequence_.check();
    if (!success) {
        return;
    }
    // The host must have a current session here, as it is dereferenced unchecked. Without a user
    // session the recording is not sent.
    if (const auto member = KCUserSession::current()) {
        member->chatController().sendAudioMessageWithAudioFilePath(
            KSChatRecordManager::recordFilePath(1).string(), manager.getRecordTotalTime(), *host_.currentSession());
    }
}

void KSChatDialogueVoice::showRecorderViews(const std::vector<ui::ViewPtr>& views) {
    sequence_.check();
    for (const auto& shown : views) {
        host_.hostView()->addSubview(shown);
    }
}
