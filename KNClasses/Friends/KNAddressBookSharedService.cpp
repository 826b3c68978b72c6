/*
 * Carries an address book change through three places: the watcher thread passes it to the main
 * thread, the delay timer there posts a notification, and its observer has the serial queue
 * compare the book with the snapshot. New cards wait in changedPersonsInAddressBook_ while the
 * request goes out from the main thread, and the answer returns to the queue to merge them into
 * the snapshot or drop them. Steps that are posted without waiting hold the service weakly, so
 * they do nothing once it is gone. start() has to run first, since it sets up the thread, the
 * observers and the request.
 */
#include "KNClasses/Friends/KNAddressBookSharedService.h"

#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"

#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>
#include <cerrno>

namespace {

// One whole upload: answers once, then lets its manager go.
class AddressBookUpload final : public KNAdressBookMgrDelegate, public std::enable_shared_from_this<AddressBookUpload> {
public:
    explicit AddressBookUpload(std::function<void(bool)> done) : done_(std::move(done)) {}

    void start() {
        // The manager gets only a weak delegate and uploadWholeAddressBook keeps no pointer, so
        // this reference alone holds the upload until the answer. Without it the object would end
        // as soon as start() returned. finish() breaks the cycle.
        self_ = shared_from_this();
        manager_ = KNAddressBookManager::create();
        manager_->setDelegate(weak_from_this());
        manager_->readAndSendThePersonsInAB();
    }
    void successSendAddressBookInfo() override { finish(true); }
    void failedSendAddressBookInfo() override { finish(false); }

private:
    void finish(bool uploaded) {
        // An empty callback is skipped. The callback runs while the manager and this object still
        // exist.
        if (const auto done = std::move(done_)) {
            done(uploaded);
        }
        manager_.reset();
        // This may drop the last reference and destroy the object, so it has to stay the last
        // step; no member may be touched after it.
        self_.reset();
    }

    std::function<void(bool)> done_;
    std::shared_ptr<KNAddressBookManager> manager_;
    std::shared_ptr<AddressBookUpload> self_;
};

// A linear search by the card's own equality, so comparing a whole book costs about book size
// times snapshot size.
bool snapshotHolds(const std::vector<KNPersonCardObject>& snapshot, const KNPersonCardObject& card) {
    return std::find(snapshot.begin(), snapshot.end(), card) != snapshot.end();
}

} // namespace

std::shared_ptr<KNAddressBookSharedService> KNAddressBookSharedService::sharedInstance() {
    return base::SharedInstance<KNAddressBookSharedService>::get([] {
        auto service = std::make_shared<KNAddressBookSharedService>(base::PassKey<KNAddressBookSharedService>());
        // Called here and not in the constructor, because weak_from_this() works only once a
        // shared_ptr owns the object; in the constructor the observers would capture an empty
        // pointer.
        service->start();
        return service;
    });
}

void KNAddressBookSharedService::resetForTesting() {
    if (const auto service = base::SharedInstance<KNAddressBookSharedService>::peek()) {
        // The watch ends before the queue is drained, so the address book adds no new work
        // meanwhile. The local pointer keeps the service alive until both are done.
        service->deregisterForAddressBookChanges();
        service->queue_.drain();
    }
    base::SharedInstance<KNAddressBookSharedService>::take();
}

KNAddressBookSharedService::KNAddressBookSharedService(base::PassKey<KNAddressBookSharedService>)
    : thread_(base::text::format("knAddressBookSharedServicesThread for %p", static_cast<void*>(this))),
      queue_(base::DispatchQueue::createSerial(std::string(kQueueName))) {}

KNAddressBookSharedService::~KNAddressBookSharedService() {
    if (thread_.isStarted()) {
        // The store is released on the thread that uses it, and only then is the thread ended.
        // Both the wait and the join need the destructor to run on another thread, as a thread
        // cannot wait for itself.
        thread_.performAndWait([this] { addressBook_.reset(); });
        thread_.cancel();
        thread_.join();
    }
}

void KNAddressBookSharedService::uploadWholeAddressBook(std::function<void(bool uploaded)> done) {
    std::make_shared<AddressBookUpload>(std::move(done))->start();
}

void KNAddressBookSharedService::start() {
    thread_.start();
    const std::weak_ptr<KNAddressBookSharedService> weak = weak_from_this();
    auto& center = base::NotificationCenter::defaultCenter();
    // The delay timer posts this notification from the main thread, which is where
    // addressBookChanged() has to run.
    changeObservation_ = center.addObserver(kAddressBookExternalChangeNotification, [weak](const base::Notification&) {
        if (const auto service = weak.lock()) {
            service->addressBookChanged();
        }
    });
    // Delivery is asked for on the main queue, as networkStatusChanged() checks for its sequence.
    networkObservation_ = center.addObserver(net::kReachabilityChangedNotification, base::mainQueue(),
                                             [weak](const net::NetworkStatus& status, const auto&) {
                                                 if (const auto service = weak.lock()) {
                                                     service->networkStatusChanged(status);
                                                 }
                                             });
    // One request object serves every incremental sync; its two callbacks settle the pending
    // cards.
    contactRequest_ = std::make_shared<KCContactRequest>();
    contactRequest_->setAutoShowError(false);
    contactRequest_->setOnCompletion([weak](const base::Value&) {
        if (const auto service = weak.lock()) {
            service->requestDidFinished();
        }
    });
    contactRequest_->setOnError([weak](const KCError&) {
        if (const auto service = weak.lock()) {
            service->requestError();
        }
    });
}

// --- Watching

void KNAddressBookSharedService::registerForAddressBookChanges() {
    sequence_.check();
    const std::weak_ptr<KNAddressBookSharedService> weak = weak_from_this();
    // The access question and a refusal's alert stay on the main thread.
    KNAddressBookManager::accessAddressBook(
        [weak] {
            if (const auto service = weak.lock()) {
                service->didGrantAccess();
            }
        },
        [] {});
}

void KNAddressBookSharedService::didGrantAccess() {
    // No usable snapshot marks a first watch. A stored empty list is a usable one, so it starts no
    // whole upload.
    if (!readSnapshot()) {
        base::postWeak(queue_, weak_from_this(),
                       [](KNAddressBookSharedService& service) { service.copyAddressBookPersonsIntoDocumet(); });
        uploadWholeAddressBook([](bool) {});
    }
    const std::weak_ptr<KNAddressBookSharedService> weak = weak_from_this();
    // The block may use this because the call waits for it to end; the observer outlives the call
    // and so gets the weak pointer.
    thread_.performAndWait([this, weak] {
        // Registering again while watching must not add a second observer, or each change would be
        // reported twice.
        if (registered_) {
            return;
        }
        if (!addressBook_) {
            addressBook_ = device::AddressBook::create();
        }
        // registered_ stays false when no store could be made, so a later registration tries
        // again.
        if (!addressBook_) {
            return;
        }
        // Posted on without holding the service here, so that it never ends on its own thread.
        addressBook_->addChangeObserver([weak] { postChangeToMain(weak); });
        registered_ = true;
    });
}

void KNAddressBookSharedService::deregisterForAddressBookChanges() {
    sequence_.check();
    if (!thread_.isStarted()) {
        return;
    }
    // A store's observers go with it.
    thread_.performAndWait([this] {
        // Released on the watcher thread, its only user. The cleared flag lets the next
        // registration make a new store.
        addressBook_.reset();
        registered_ = false;
    });
}

void KNAddressBookSharedService::commonAlertViewDone() {
    sequence_.check();
    // The setting is stored as on whatever the access question brings.
    registerForAddressBookChanges();
    KNSettingManager::setWatchAddressBookValue(true);
}

void KNAddressBookSharedService::commonAlertViewCancel() {
    sequence_.check();
    // The observer is left in place; postChangeToMain() drops its changes while the setting is
    // off.
    KNSettingManager::setWatchAddressBookValue(false);
}

void KNAddressBookSharedService::restartChangeTimer(std::function<void()> fire) {
    // Each call starts the full delay over: changes at 0, 10 and 25 s fire once, at 55 s. New
    // changes and the Wi-Fi retry share this timer, so the latest call decides what fires.
    changeTimer_.stop();
    changeTimer_.start(kChangeDelay, false, std::move(fire));
}

void KNAddressBookSharedService::handleAddressBookExternalCallBack() {
    postChangeToMain(weak_from_this());
}

void KNAddressBookSharedService::postChangeToMain(const std::weak_ptr<KNAddressBookSharedService>& weak) {
    // The setting and the timer live on the main thread.
    base::mainQueue().async([weak] {
        const auto service = weak.lock();
        if (!service || !KNSettingManager::watchAddressBookValue()) {
            return;
        }
        // The timer only posts the notification; the observer set in start() takes it on to
        // addressBookChanged().
        service->restartChangeTimer(
            [] { base::NotificationCenter::defaultCenter().post(kAddressBookExternalChangeNotification); });
    });
}

// --- Finding and sending the new contacts

void KNAddressBookSharedService::addressBookChanged() {
    sequence_.check();
    base::postWeak(queue_, weak_from_this(), [](KNAddressBookSharedService& service) {
        const auto cards = KNAddressBookManager::readInLocalAddressBook();
        // An unreadable or empty book ends the step and leaves the pending cards as they are.
        if (!cards || cards->empty()) {
            return;
        }
        // Without a snapshot nothing counts as new; the next watch writes one.
        const auto snapshot = readSnapshot();
        if (!snapshot) {
            return;
        }
        // Only additions count: with numbers 1 and 2 in the snapshot and 2 and 3 in the book, card
        // 3 becomes pending and the lost 1 goes unnoticed.
        for (const KNPersonCardObject& card : *cards) {
            if (!snapshotHolds(*snapshot, card)) {
                service.changedPersonsInAddressBook_.push_back(card);
            }
        }
        if (!service.changedPersonsInAddressBook_.empty()) {
            service.sendIncreaseSyncRequest();
        }
    });
}

void KNAddressBookSharedService::sendIncreaseSyncRequest() {
    // The text is made here because the pending cards belong to this queue; the main thread then
    // gets its own copy of the text. Returning early, here or at the sign-in check, clears
    // nothing, so the cards keep waiting.
    const auto text = KNAddressBookManager::prepareTheIncreaseABPersonsRequestString(changedPersonsInAddressBook_);
    if (!text || !net::Reachability::sharedInstance().isReachable()) {
        return;
    }
    base::postWeak(base::mainQueue(), weak_from_this(), [text = *text](KNAddressBookSharedService& service) {
        if (!KCMainUser::sharedInstance()->checkLoginInfo()) {
            return;
        }
        service.contactRequest_->increaseAddressBookPersonsRequest(text);
    });
}

void KNAddressBookSharedService::requestDidFinished() {
    sequence_.check();
    base::postWeak(queue_, weak_from_this(), [](KNAddressBookSharedService& service) {
        // With no readable snapshot the merge starts from an empty list, and the accepted cards
        // become the first one.
        std::vector<KNPersonCardObject> snapshot = readSnapshot().value_or(std::vector<KNPersonCardObject>{});
        for (const KNPersonCardObject& card : service.changedPersonsInAddressBook_) {
            // Checked against the growing list, so a card that is pending twice is stored once.
            if (!snapshotHolds(snapshot, card)) {
                snapshot.push_back(card);
            }
        }
        saveSnapshot(snapshot);
        service.changedPersonsInAddressBook_.clear();
    });
}

void KNAddressBookSharedService::requestError() {
    sequence_.check();
    base::postWeak(queue_, weak_from_this(),
                   [](KNAddressBookSharedService& service) { service.changedPersonsInAddressBook_.clear(); });
}

void KNAddressBookSharedService::networkStatusChanged(net::NetworkStatus status) {
    sequence_.check();
    if (status != net::NetworkStatus::ReachableViaWiFi) {
        return;
    }
    const std::weak_ptr<KNAddressBookSharedService> weak = weak_from_this();
    // The pending list may be read only on the queue and the timer started only on the main
    // thread, hence the hops: queue, main thread, delay, queue again. The cards are already known,
    // so the retry sends them without comparing the book anew.
    queue_.async([weak] {
        const auto service = weak.lock();
        if (!service || service->changedPersonsInAddressBook_.empty()) {
            return;
        }
        base::mainQueue().async([weak] {
            if (const auto pending = weak.lock()) {
                pending->restartChangeTimer([weak] {
                    if (const auto sending = weak.lock()) {
                        sending->queue_.async([weak] {
                            if (const auto service = weak.lock()) {
                                service->sendIncreaseSyncRequest();
                            }
                        });
                    }
                });
            }
        });
    });
}

std::vector<KNPersonCardObject> KNAddressBookSharedService::changedPersonsInAddressBook() const {
    // The copy is made on the queue, so no step there can change the list while it is read.
    return queue_.sync([this] { return changedPersonsInAddressBook_; });
}

void KNAddressBookSharedService::copyAddressBookPersonsIntoDocumet() {
    // A book that cannot be read leaves the old snapshot in place, while an empty one is saved as
    // an empty list.
    if (const auto cards = KNAddressBookManager::readInLocalAddressBook()) {
        saveSnapshot(*cards);
    }
}

// --- The snapshot

base::Result<std::vector<KNPersonCardObject>> KNAddressBookSharedService::readSnapshot() {
    const base::Value stored = KCDataPersistenceAssistant::getAddressBookFriends();
    // Nothing stored and a stored value of the wrong type fail with different errors, but the
    // callers here treat both as having no snapshot.
    if (stored.isNull()) {
        return base::fail(base::kFileDomain, ENOENT, "no address book snapshot stored");
    }
    if (!stored.isArray()) {
        return base::fail(base::kFormatDomain, 0, "address book snapshot: not a list");
    }
    std::vector<KNPersonCardObject> cards;
    for (const base::Value& entry : stored.asArray()) {
        // An entry that gives no card is skipped, so the result can be shorter than the stored
        // list.
        if (auto card = KNPersonCardObject::fromValue(entry)) {
            cards.push_back(std::move(*card));
        }
    }
    return cards;
}

void KNAddressBookSharedService::saveSnapshot(const std::vector<KNPersonCardObject>& cards) {
    // Equal first numbers count once, as in a set; the first stored stays.
    std::vector<KNPersonCardObject> kept;
    base::Array list;
    for (const KNPersonCardObject& card : cards) {
        // kept mirrors list as cards, since the comparison needs cards and not stored values.
        // Cards A and B with first number 1 and C with 2 are saved as A and C.
        if (!snapshotHolds(kept, card)) {
            kept.push_back(card);
            list.push_back(card.toValue());
        }
    }
    KCDataPersistenceAssistant::saveAddressBookFriends(base::Value(std::move(list)));
}
