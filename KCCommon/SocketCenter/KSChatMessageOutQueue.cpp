/*
 * Takes outgoing chat messages through a chain of asynchronous steps, with one shared tracker
 * object per message passed from step to step. A push leads to sendMessage, which prepares media
 * and then writes the request; the connection's two report callbacks look the tracker up again by
 * message id and either settle it or hand it to sendFailed. Uploads, resource-id requests and
 * notifications run on the main thread, and their results hop back to the serial sending queue
 * before they touch the tracker list, the upload list or the stopped flag. Callbacks hold the
 * queue object weakly but the tracker strongly, so work under way does not keep the queue object
 * alive. Code that leads to another attempt must first take the tracker off the list, because
 * sendMessage appends it again.
 */
#include "KCCommon/SocketCenter/KSChatMessageOutQueue.h"

#include "KCCommon/SocketCenter/KCPrivateMsgRequest.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatCoreHooks.h"
#include "KCCommon/SocketCenter/KSChatCoreNotifications.h"
#include "KCCommon/SocketCenter/KSChatMediaUploader.h"
#include "KCCommon/SocketCenter/KSMessageService.h"
#include "KCCommon/SocketCenter/KSPrivatePhotoElements.h"
#include "KCCommon/SocketCenter/Socket/Core/KNDispatchCenter.h"
#include "KCCommon/SocketCenter/Socket/KSChatNotifications.h"
#include "KCCommon/SocketCenter/Socket/KSNetControlCenter.h"

#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Splits at each newline and keeps empty parts, so the result has at least one entry: "" gives one
// empty string, and "\n\n\nu" gives three empty strings and "u". The callers rely on this count to
// tell a one-line resource id from a multi-line upload result.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return out;
        }
        start = end + 1;
    }
}

// A leading slash marks a file on this device that still has to be uploaded; an unset or empty
// path does not count.
bool isAbsoluteFile(const std::optional<std::string>& path) {
    return path && !path->empty() && path->front() == '/';
}

// The server answered the upload or the resource-id request with an API error, or there is no file to upload:
// another attempt would meet the same answer. A reply that did not come or could not be read (the uploader's -1
// and -2, the request's broken reply, the transport's errors) may not.
bool isRefused(const net::Error& error) {
    if (error.domain() == KSChatMediaUploader::kApiErrorDomain) {
        return error.code() != -1 && error.code() != -2;
    }
    if (error.domain() == kKCErrorDomain) {
        return error != KCError::brokenReplyError();
    }
    return error.domain() == KSChatMediaUploader::kQueueErrorDomain;
}

} // namespace

// Built once, on the first call, and deliberately not destroyed at exit. Only the retry count and
// the time stamp are registered as fields; the message, the attempt data and the media state are
// not part of the record.
const KSPersistenceClass& KSChatMessageOutObject::recordClass() {
    using T = KSChatMessageOutObject;
    static base::NoDestructor<const KSPersistenceClass> cls(KSPersistenceClass::of<T>("KSChatMessageOutObject")
                                                                .field("retryCount", &T::retryCount)
                                                                .field("timeStamp", &T::timeStamp));
    return *cls;
}

std::shared_ptr<KSChatMessageOutQueue> KSChatMessageOutQueue::create(std::shared_ptr<KSNetControlCenter> centre,
                                                                     std::shared_ptr<KSMessageService> store) {
    auto queue = std::make_shared<KSChatMessageOutQueue>(std::move(centre), std::move(store));
    // This has to follow make_shared: inside the constructor weak_from_this() would still be
    // empty, and the observer would never reach the queue. An instance made directly through the
    // constructor does not follow logins.
    queue->observeLogins();
    return queue;
}

KCError KSChatMessageOutQueue::errorWithCode(int64_t code) {
    return KCError(std::string(kErrorDomain), code);
}

// Doubles from one second and then stays flat: attempts 1 to 5 give 1, 2, 4, 8 and 16 s, and 6 or
// more give 30 s. The max() keeps the shift from going negative when attempts is 0, which gives 1
// s.
double KSChatMessageOutQueue::retryPause(int attempts) {
    return attempts > 5 ? 30.0 : static_cast<double>(1 << std::max(0, attempts - 1));
}

KSChatMessageOutQueue::KSChatMessageOutQueue(std::shared_ptr<KSNetControlCenter> centre,
                                             std::shared_ptr<KSMessageService> store)
    : centre_(std::move(centre)), store_(std::move(store)) {}
KSChatMessageOutQueue::~KSChatMessageOutQueue() = default;

void KSChatMessageOutQueue::observeLogins() {
    loginToken_ = base::NotificationCenter::defaultCenter().addObserver(
        kKSOfflineMessageBeginRecevieNotication, [weak = weak_from_this()](const base::Notification&) {
            if (auto self = weak.lock()) {
                // The notification is handled on whatever thread posts it, so the resend is moved
                // to the sending queue, which owns the list.
                self->sendingQueue_.async([weak] {
                    if (auto s = weak.lock()) {
                        s->networkAvailableToSend();
                    }
                });
            }
        });
}

size_t KSChatMessageOutQueue::sendingCount() const {
    // A synchronous call from the serial queue onto itself would never return, so a caller already
    // on the queue reads the list directly. containsMessage makes the same distinction.
    return sendingQueue_.isCurrent() ? messagesSending_.size()
                                     : sendingQueue_.sync([this] { return messagesSending_.size(); });
}

// Must run on the sending queue. Searches from the newest entry back and returns null when the id
// is not listed, which callers treat as "already settled or dropped".
KSChatMessageOutQueue::OutObject KSChatMessageOutQueue::messageTrackerIn(uint64_t id) const {
    for (auto it = messagesSending_.rbegin(); it != messagesSending_.rend(); ++it) {
        if ((*it)->msgId() == id) {
            return *it;
        }
    }
    return nullptr;
}

void KSChatMessageOutQueue::removeObject(const OutObject& object) {
    // Compares pointers, not message ids, so only this very tracker goes; removing one that is not
    // listed does nothing.
    std::erase(messagesSending_, object);
}

void KSChatMessageOutQueue::pushMessage(const KSChatMessagePtr& message) {
    if (!message) {
        return;
    }
    // The duplicate check runs inside the queued step, not before it. Two quick pushes of the same
    // message are therefore handled one after the other, and the second finds the first one's
    // tracker.
    sendingQueue_.async([weak = weak_from_this(), message] {
        auto self = weak.lock();
        // Stopped: the member signed out; the message waits stored in state 1 for the next sign-in.
        if (!self || self->stopped_ || self->messageTrackerIn(message->objectId())) {
            return;
        }
        auto object = std::make_shared<KSChatMessageOutObject>();
        // The age limit counts from this hand-over, not from the message's own time stamp.
        // restorePendingMessages uses the message's time instead, so a restart does not give an
        // old message a fresh 240 s.
        object->timeStamp = base::Clock::currentNow();
        object->retryCount = message->retryCount();
        object->message = message;
        self->sendMessage(object);
    });
}

bool KSChatMessageOutQueue::containsMessage(uint64_t localId) const {
    auto check = [this, localId] { return messageTrackerIn(localId) != nullptr; };
    return sendingQueue_.isCurrent() ? check() : sendingQueue_.sync(check);
}

void KSChatMessageOutQueue::stop() {
    // Queued, not waited for: the caller (the sign-out) may hold what a step on the queue waits for.
    base::runWeakOn(sendingQueue_, this, [](KSChatMessageOutQueue& self) {
        // The uploads run on the main thread, where their transfers live.
        base::mainQueue().async([loaders = std::exchange(self.mediaLoaders_, {})] {
            for (const auto& loader : loaders) {
                loader->cancel();
            }
        });
        self.messagesSending_.clear();
        // Steps that are already under way may still come back after this; sendMessage and send
        // check the flag, so they start nothing new.
        self.stopped_ = true;
    });
}

// Reads the store on the calling thread and then waits for the sending queue, so the trackers are
// listed when it returns. It must not be called from the sending queue, which would wait for
// itself. Nothing is sent here: the listed messages wait for networkAvailableToSend.
void KSChatMessageOutQueue::restorePendingMessages() {
    const auto& store = store_;
    if (!store) {
        return;
    }
    const double now = base::Clock::currentNow();
    std::vector<KSChatMessagePtr> expired;
    std::vector<OutObject> waiting;
    for (const auto& message : store->getSentMessagesInState(1)) {
        // The limit itself still counts as fresh: with now at 1000, a message stamped 760 (240 s
        // old) waits, and one stamped 759 fails.
        if (now - message->timeStamp() > kMaxAge) {
            expired.push_back(message);
            continue;
        }
        auto object = std::make_shared<KSChatMessageOutObject>();
        object->message = message;
        object->retryCount = message->retryCount();
        object->timeStamp = message->timeStamp();
        waiting.push_back(std::move(object));
    }
    sendingQueue_.sync([&] {
        for (auto& object : waiting) {
            // A message pushed in this run keeps its existing tracker; a second one would send it
            // twice at the next login.
            if (!messageTrackerIn(object->msgId())) {
                messagesSending_.push_back(object);
            }
        }
        for (const auto& message : expired) {
            // settle works on trackers, so an expired message gets a temporary one that was never
            // listed; the removal inside settle then has no effect.
            auto object = std::make_shared<KSChatMessageOutObject>();
            object->message = message;
            settle(object, 2);
        }
    });
}

// Starts one attempt. The tracker must not be on the list yet, since it is appended without a
// check.
void KSChatMessageOutQueue::sendMessage(const OutObject& object) {
    if (stopped_) {
        return;
    }
    messagesSending_.push_back(object);
    ++object->attempts;
    // Taken before the media step, so time spent uploading counts towards the pause before the
    // next attempt.
    object->attemptStarted = base::Clock::currentNow();
    const std::weak_ptr<KSChatMessageOutQueue> weak = weak_from_this();
    preprocess(object, base::bindWeak(weak, [object](KSChatMessageOutQueue& self) { self.send(object); }),
               base::bindWeak(weak, [object](KSChatMessageOutQueue& self, const KCError& error) {
                   self.sendFailed(object, error);
               }));
}

// Raises the count on the message and on the tracker together, because send reads the first and
// sendFailed tests the second. The new value is stored before the attempt starts, so it stays with
// the message if the client stops midway.
void KSChatMessageOutQueue::resendMessage(const OutObject& object) {
    object->message->setRetryCount(object->message->retryCount() + 1);
    ++object->retryCount;
    if (const auto& store = store_) {
        store->updateRetryCountForMessageWithLocalMessageId(object->msgId(), object->message->retryCount());
    }
    sendMessage(object);
}

// Looks only at the message's last element. After an upload the element holds the server's address
// instead of the local path, so a later attempt no longer counts as having local media unless that
// address also starts with a slash.
bool KSChatMessageOutQueue::isMessageContainingMediaContent(const KSChatMessage& message) {
    const auto element = message.lastElement();
    if (const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(element)) {
        return isAbsoluteFile(photo->largeUrl());
    }
    if (const auto voice = std::dynamic_pointer_cast<KSAudioElement>(element)) {
        return isAbsoluteFile(voice->audioUrl());
    }
    return false;
}

// Chooses how much work precedes the write. Local media without a result yet is uploaded first;
// media that is already up but lacks a resource id goes straight to afterMedia; anything else
// calls success at once, within this same call.
void KSChatMessageOutQueue::preprocess(const OutObject& object, std::function<void()> success,
                                       std::function<void(const KCError&)> failed) {
    const bool local = isMessageContainingMediaContent(*object->message);
    const auto privatePhoto = std::dynamic_pointer_cast<KSPrivatePhotoElement>(object->message->lastElement());
    // A private photo never goes without its resource id, also when its picture went up in an earlier attempt
    // (or an earlier run).
    const bool needsId = privatePhoto && (!privatePhoto->resourceId() || privatePhoto->resourceId()->size() < 2);
    // mediaInfo is the memory between attempts: once an upload has succeeded, a retry with the
    // same tracker skips it and only repeats what failed later.
    if (local && !object->mediaInfo) {
        const std::weak_ptr<KSChatMessageOutQueue> weak = weak_from_this();
        uploadMediaContent(
            object,
            base::bindWeak(weak, [object, success,
                                  failed](KSChatMessageOutQueue& self) { self.afterMedia(object, success, failed); }),
            failed);
        return;
    }
    if (needsId && !object->mediaInfo && privatePhoto->largeUrl()) {
        // Imitates the four-line result of a photo upload, with the address in last place, because
        // requestPrivatePicResourceId takes the last line as the picture's address.
        object->mediaInfo = "\n\n\n" + *privatePhoto->largeUrl();
    }
    if (local || needsId) {
        afterMedia(object, std::move(success), std::move(failed));
        return;
    }
    success();
}

void KSChatMessageOutQueue::afterMedia(const OutObject& object, std::function<void()> success,
                                       std::function<void(const KCError&)> failed) {
    const bool privatePhoto =
        std::dynamic_pointer_cast<KSPrivatePhotoElement>(object->message->lastElement()) != nullptr;
    // mediaInfo has two forms for a private photo: four lines after the upload, and a single line
    // once the resource id has replaced them. With "a\nb\nc\nd" the id is still to be requested;
    // with "48213" the message can go.
    const bool idObtained = object->mediaInfo && privatePhoto && lines(*object->mediaInfo).size() < 2;
    if (!privatePhoto || idObtained) {
        success();
        return;
    }
    requestPrivatePicResourceId(object, std::move(success), std::move(failed));
}

void KSChatMessageOutQueue::uploadMediaContent(const OutObject& object, std::function<void()> success,
                                               std::function<void(const KCError&)> failed) {
    auto loader = KSChatMediaUploader::create(*object->message);
    if (!loader) {
        success();
        return;
    }
    // The list keeps the loader alive during the transfer and lets stop() cancel it. The loader's
    // own blocks refer to it weakly, as a strong reference there would make it own itself.
    mediaLoaders_.push_back(loader);
    const std::weak_ptr<KSChatMessageOutQueue> weak = weak_from_this();
    const std::weak_ptr<KSChatMediaUploader> weakLoader = loader;
    loader->doneBlock = [weak, weakLoader, object, success, failed](const base::Value& reply) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->sendingQueue_.async([weak, weakLoader, object, success, failed, reply] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            const auto element = object->message->lastElement();
            // A missing key or a value that is not a string reads as empty, so the address check
            // below covers both.
            auto text = [&](std::string_view key) { return std::string(reply[key].asString().value_or("")); };
            const bool isPhoto = std::dynamic_pointer_cast<KSPhotoElement>(element) != nullptr;
            // A reply without the addresses would send a message that points nowhere.
            if ((isPhoto && text("img_large").empty()) || (!isPhoto && text("url").empty())) {
                base::log(base::LogLevel::Warning,
                          "chat: the media upload reply has no address: " + base::Json::write(reply));
                std::erase(self->mediaLoaders_, weakLoader.lock());
                // mediaInfo is still unset here and the tracker is not marked as refused, so the
                // next attempt uploads the file again, within the usual age and retry limits.
                failed(errorWithCode(kNoAddressCode));
                return;
            }
            if (const auto photo = std::dynamic_pointer_cast<KSPhotoElement>(element)) {
                // The large picture's address must stay last, since the resource-id request picks
                // the last line.
                object->mediaInfo =
                    text("img_tiny") + "\n" + text("img_head") + "\n" + text("img_main") + "\n" + text("img_large");
                photo->setMainUrl(text("img_head"));
                photo->setLargeUrl(text("img_large"));
            } else if (const auto voice = std::dynamic_pointer_cast<KSAudioElement>(element)) {
                object->mediaInfo = text("url");
                voice->setAudioUrl(text("url"));
            }
            std::erase(self->mediaLoaders_, weakLoader.lock());
            // Kept with the message: after a restart it goes without uploading again.
            self->storeElements(object);
            success();
        });
    };
    loader->failedBlock = [weak, weakLoader, object, failed](const net::Error& error) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        base::postWeak(
            self->sendingQueue_, weak,
            [weakLoader, object, failed, code = error.code(), refused = isRefused(error)](KSChatMessageOutQueue& self) {
                // Must be set before failed() runs: only the code is passed on, in this queue's
                // own error domain, so sendFailed could no longer tell from the error whether the
                // server refused the media.
                object->refused = refused;
                if (code == kRefusedCode) {
                    const auto& message = *object->message;
                    KNDispatchCenter::constructCommonWeakmsg(
                        kRefusedInfoText, message.targetUserId(),
                        message.targetType() == 1 ? std::optional<std::string>(message.targetUserId()) : std::nullopt);
                }
                std::erase(self.mediaLoaders_, weakLoader.lock());
                failed(errorWithCode(code));
            });
    };
    if (std::dynamic_pointer_cast<KSPhotoElement>(object->message->lastElement())) {
        loader->uploadProgressBlock = [message = object->message](int64_t sent, int64_t total) {
            // For example, 50 of 200 bytes gives 0.25. An unknown total (0 or less) reports 0
            // instead of dividing by it, and the result is capped at 1.
            float fraction = total > 0 ? std::min(1.0f, static_cast<float>(sent) / static_cast<float>(total)) : 0.0f;
            base::mainQueue().async([message, fraction] {
                base::NotificationCenter::defaultCenter().post(
                    KSChatPhotoUploadProgressUpdateNotificationName(message->objectId()),
                    std::make_shared<const KSPhotoProgressNotice>(KSPhotoProgressNotice{fraction, message}));
            });
        };
    }
    base::mainQueue().async([loader] { loader->start(); });
}

// Exchanges the uploaded picture's address for a resource id. Without a private photo element, or
// with fewer than two lines in mediaInfo, there is no address to send, and it fails without making
// a request.
void KSChatMessageOutQueue::requestPrivatePicResourceId(const OutObject& object, std::function<void()> success,
                                                        std::function<void(const KCError&)> failed) {
    const auto photo = std::dynamic_pointer_cast<KSPrivatePhotoElement>(object->message->lastElement());
    const auto parts = object->mediaInfo ? lines(*object->mediaInfo) : std::vector<std::string>{};
    if (!photo || parts.size() < 2) {
        failed(errorWithCode(kFailedCode));
        return;
    }
    auto request = std::make_shared<KCPrivateMsgRequest>();
    request->setAutoShowError(false);
    // The tracker holds the request while the request's callbacks hold the tracker. Both outcomes
    // reset this field, which breaks the cycle.
    object->resourceRequest = request;
    const std::weak_ptr<KSChatMessageOutQueue> weak = weak_from_this();
    request->setOnCompletion([weak, object, photo, success, failed](const base::Value& reply) {
        if (auto self = weak.lock()) {
            self->sendingQueue_.async([weak, object, photo, success, failed, reply] {
                object->resourceRequest.reset();
                std::string id(reply["resource_id"].asString().value_or(""));
                // The id is accepted as text or as a number: 48213 becomes "48213". Anything
                // shorter than two characters, such as "0", counts as no id, the same rule
                // preprocess uses for deciding that one is needed.
                if (id.empty()) {
                    if (const auto number = reply["resource_id"].asInt64()) {
                        id = std::to_string(*number);
                    }
                }
                if (id.size() < 2) {
                    failed(errorWithCode(kFailedCode));
                    return;
                }
                // Replacing the four lines with the bare id is what tells afterMedia on a later
                // attempt that this step is done.
                object->mediaInfo = id;
                photo->setResourceId(id);
                if (auto self = weak.lock()) {
                    self->storeElements(object);
                }
                success();
            });
        }
    });
    // The request answers on the main thread; the outcome is the sending queue's to handle.
    request->setOnError([weak, queue = sendingQueue_, object, failed](const KCError& error) {
        base::postWeak(queue, weak, [object, failed, error](KSChatMessageOutQueue&) {
            object->resourceRequest.reset();
            // Recorded before failed() for sendFailed to read: an API error ends the message,
            // while a broken reply leaves it open to another attempt.
            object->refused = isRefused(error);
            failed(error);
        });
    });
    // The address and the display time are read here, on the sending queue; only the finished
    // values travel to the main thread.
    base::mainQueue().async([request, url = parts.back(), seconds = photo->privatePhotoShowTime()] {
        request->storeSecretMessageOfUrl(url, seconds);
    });
}

void KSChatMessageOutQueue::storeElements(const OutObject& object) {
    if (const auto& store = store_) {
        store->updateElementsForMessageWithLocalMessageId(object->msgId(), object->message->elements());
    }
}

// Writes one attempt and returns; the outcome comes later through one of the two report callbacks.
// The stopped flag is checked again because media work may have finished after a stop.
void KSChatMessageOutQueue::send(const OutObject& object) {
    if (stopped_) {
        return;
    }
    const auto& message = *object->message;
    auto request = std::make_shared<KSNetRequestObject>();
    // The reports carry only this request back, so its id is the sole link to the tracker.
    request->setMsgID(message.objectId());
    request->setDate(message.timeStamp());
    request->setTargetUserId(message.targetUserId());
    request->setTargetUserName(message.targetUserName());
    request->setTelType(message.telType());
    request->setTargetType(message.targetType());
    request->setSendResultRuleType(KSNetRequestObject::kSentWhenAcknowledged);
    request->setRetryCount(message.retryCount());
    request->setToDomain(message.toDomain());
    request->setAuxChatType(message.auxChatType());
    request->setRichBodyXmlString(message.toXMPPElement()->KVXMLString());
    centre_->sendChatRequestWithObject(request, shared_from_this());
}

// Only the message id and one flag are taken from the reply before the hop to the sending queue. A
// report for an id that is no longer listed, such as a second acknowledgement of a settled
// message, is ignored.
void KSChatMessageOutQueue::onConnectionRequestBackSuccessDic(const std::shared_ptr<KSNetRequestObject>& request,
                                                              const base::Value& info) {
    const uint64_t id = request ? request->msgID() : 0;
    // The key may arrive as text or as a number: "123" and 123 both give 123. Missing or
    // non-numeric values give 0, which means no key.
    auto keyOf = [](const base::Value& value) -> int64_t {
        if (const auto text = value.asString()) {
            return std::strtoll(std::string(*text).c_str(), nullptr, 10);
        }
        return value.asInt64().value_or(0);
    };
    const auto& ack = info["retDic"]["ack"];
    // Either key is enough for the message to count as accepted.
    const bool keyed = keyOf(ack["last_msgkey"]) != 0 || keyOf(ack["msgkey"]) != 0;
    base::postWeak(sendingQueue_, this, [id, keyed](KSChatMessageOutQueue& self) {
        if (auto object = self.messageTrackerIn(id)) {
            if (keyed) {
                self.removeObject(object);
                self.settle(object, 3);
            } else {
                // The refused code makes sendFailed settle the message as failed without another
                // attempt.
                self.sendFailed(object, errorWithCode(kRefusedCode));
            }
        }
    });
}

void KSChatMessageOutQueue::onConnectionRequestBackErrorDic(const std::shared_ptr<KSNetRequestObject>& request,
                                                            const base::Value&) {
    const uint64_t id = request ? request->msgID() : 0;
    base::postWeak(sendingQueue_, this, [id](KSChatMessageOutQueue& self) {
        if (auto object = self.messageTrackerIn(id)) {
            // Uses the general failure code, which does not end the message by itself, so
            // sendFailed decides by age and retry count.
            self.sendFailed(object, errorWithCode(kFailedCode));
        }
    });
}

// Decides between giving up and trying again. Any one of the four conditions is enough to settle
// the message as failed; otherwise the next attempt starts now or after a pause.
void KSChatMessageOutQueue::sendFailed(const OutObject& object, const KCError& error) {
    const double now = base::Clock::currentNow();
    if (now - object->timeStamp > kMaxAge || object->retryCount > kMaxRetries || error.code() == kRefusedCode ||
        object->refused) {
        settle(object, 2);
        return;
    }
    // The pause is measured from the start of the attempt, not from its failure. If the third
    // attempt started at 100 and failed at 101, the wait is 100 + 4 - 101 = 3 s; had it failed at
    // 106, the result is -2 and it goes again at once.
    const double wait = object->attemptStarted + retryPause(object->attempts) - now;
    if (wait <= 0) {
        removeObject(object);
        resendMessage(object);
        return;
    }
    // It stays listed while it waits: it is still on its way, and a chat login sends it with the others (then
    // this wait is over: the object left the list, or came back with another attempt).
    base::postWeakAfter(sendingQueue_, wait, this, [object, attempt = object->attempts](KSChatMessageOutQueue& self) {
        if (object->attempts == attempt && self.messageTrackerIn(object->msgId()) == object) {
            self.removeObject(object);
            self.resendMessage(object);
        }
    });
}

// Ends a message's journey: off the list first, then the state on the message and in the store,
// and last the announcement on the main thread. The notice carries the id and the state by value,
// so it needs neither the tracker nor this queue object. A null tracker or one without a message
// is ignored.
void KSChatMessageOutQueue::settle(const OutObject& object, uint32_t state) {
    removeObject(object);
    if (!object || !object->message) {
        return;
    }
    object->message->setMessageState(state);
    if (const auto& store = store_) {
        store->updateMessageStateForMessageWithLocalMessageId(object->msgId(), state);
    }
    const uint64_t id = object->msgId();
    base::mainQueue().async([id, state] {
        base::NotificationCenter::defaultCenter().post(
            KSChatMessageSendStatusUpdateNotificationName(id),
            std::make_shared<const KSSendStatusNotice>(KSSendStatusNotice{state, id}));
    });
}

void KSChatMessageOutQueue::networkAvailableToSend() {
    if (stopped_) {
        return;
    }
    // The list is taken over as a whole, because each resend appends its tracker again. The
    // explicit clear() is needed since a moved-from vector has no guaranteed content.
    const auto waiting = std::move(messagesSending_);
    messagesSending_.clear();
    double delay = 0;
    for (const auto& object : waiting) {
        auto resend = base::bindWeak(this, [object](KSChatMessageOutQueue& self) { self.resendMessage(object); });
        if (delay == 0) {
            sendingQueue_.async(std::move(resend));
        } else {
            sendingQueue_.after(delay, std::move(resend));
        }
        // Three waiting messages start at 0, 1 and 2 s, in list order. Even the first is queued
        // rather than called directly, so it runs after this loop has finished.
        delay += 1.0;
    }
}
