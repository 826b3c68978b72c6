/*
 * Reads the phone's address book, packs it into an encoded text and sends it for matching,
 * reporting each step to a delegate. A start runs from the access check to a read on a background
 * queue, then back to the main queue, where the request is made and its reply or error sets the
 * final state. syncState_ decides whether a start is accepted, and every change of it goes through
 * setSyncState(). Two marks stop work: a flag shared with the background read, and canceled_,
 * which is checked on the main queue before sending.
 */
#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/FriendsShared/KCContactRequest.h"

#include "KCCommon/ContactUpload/KCContactScramble.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDataBase64.h"
#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "core/KCConfig.h"

#include "platform/base/DispatchQueue.h"
#include "platform/device/AddressBook.h"

namespace {

bool addressBookCancelled(const std::atomic<bool>* cancelled) {
    // A null flag means the work cannot be cancelled.
    return cancelled && cancelled->load();
}

void showDeniedAlert() {
    KVAlertView::alertViewWith(
        std::string(KNAddressBookManager::kDeniedTitle), std::nullopt, [] {}, nullptr)
        ->show();
}

} // namespace

KNAddressBookManager::~KNAddressBookManager() {
    if (readCancelled_) {
        // The background read shares ownership of the flag, so it can still look at it after the
        // manager is gone, and it stops at the next card.
        readCancelled_->store(true);
    }
}

bool KNAddressBookManager::canAccessAdressBook(std::function<void()> allowed) {
    switch (device::AddressBook::authorizationStatus()) {
    case device::AddressBookAuthorization::Authorized:
        // The true result is the whole answer here: the callback is not run, so the caller goes on
        // by itself.
        return true;
    case device::AddressBookAuthorization::NotDetermined:
        // The member answers the system's prompt; later calls answer from it.
        device::AddressBook::requestAccess([allowed = std::move(allowed)](bool granted) {
            // The caller has already received false by now. A grant runs the callback on the main
            // queue; a refusal at the prompt calls nothing and shows no alert.
            if (granted && allowed) {
                base::mainQueue().async(allowed);
            }
        });
        return false;
    case device::AddressBookAuthorization::Restricted:
    case device::AddressBookAuthorization::Denied:
        // Restricted is refused here too, as accessAddressBook refuses it.
        showDeniedAlert();
        return false;
    }
    return false;
}

void KNAddressBookManager::accessAddressBook(std::function<void()> granted, std::function<void()> denied) {
    switch (device::AddressBook::authorizationStatus()) {
    case device::AddressBookAuthorization::Authorized:
        // Runs before accessAddressBook() returns, whereas after a prompt the callback comes later
        // on the main queue. Callers must have their state ready before calling.
        granted();
        return;
    case device::AddressBookAuthorization::NotDetermined:
        device::AddressBook::requestAccess([granted = std::move(granted), denied = std::move(denied)](bool allowed) {
            base::mainQueue().async([allowed, granted, denied] { allowed ? granted() : denied(); });
        });
        return;
    case device::AddressBookAuthorization::Restricted:
    case device::AddressBookAuthorization::Denied:
        // The alert appears only for a refusal that already stood; one given at the prompt just
        // now leads straight to denied().
        showDeniedAlert();
        denied();
        return;
    }
}

base::Result<std::vector<KNPersonCardObject>>
KNAddressBookManager::readInLocalAddressBook(const std::atomic<bool>* cancelled) {
    const auto book = device::AddressBook::create();
    if (!book) {
        return base::fail(AddressBookRead::NoAccess, "no access to the address book");
    }
    if (book->people().empty()) {
        return base::fail(AddressBookRead::Empty, "the address book is empty");
    }
    std::vector<KNPersonCardObject> cards;
    cards.reserve(book->people().size());
    for (const auto& person : book->people()) {
        KNPersonCardObject card = KNPersonCardObject::personCardWithABRecord(person, !person.image.empty());
        // The size before the push is the card's position, so serial numbers run from 0 and the
        // third person gets 2.
        card.serialNumber = static_cast<int64_t>(cards.size());
        cards.push_back(std::move(card));
        // Checked after each card, so a cancelled read finishes at most the card in hand and
        // returns no partial list.
        if (addressBookCancelled(cancelled)) {
            return base::fail(AddressBookRead::Cancelled, "reading the address book was cancelled");
        }
    }
    return cards;
}

std::optional<std::string> KNAddressBookManager::requestJSON(const std::vector<KNPersonCardObject>& cards,
                                                             std::string_view head,
                                                             const std::atomic<bool>* cancelled) {
    const auto config = KCConfig::globalConfig();
    std::string json = "{";
    // The head is pasted in as it stands, so it must be empty or end with a comma; anything else
    // would break the JSON at "mobile_type".
    json += head;
    json += "\"mobile_type\":\"" +
            KNPersonCardObject::escapeSpecialCharacters(config ? config->deviceModel() : std::string()) + "\",";
    json += "\"contacts\":[";
    for (size_t i = 0; i < cards.size(); ++i) {
        // The comma goes before each card except the first, so two cards give [a,b] and none gives
        // [].
        if (i > 0) {
            json += ",";
        }
        json += cards[i].JSONStringForUpload();
        // A cancelled build yields no text at all, so unfinished JSON never reaches
        // encryptString().
        if (addressBookCancelled(cancelled)) {
            return std::nullopt;
        }
    }
    json += "]}";
    return json;
}

std::optional<std::string> KNAddressBookManager::prepareRequestString(const std::vector<KNPersonCardObject>& cards,
                                                                      const std::atomic<bool>* cancelled) {
    const auto json = requestJSON(cards, "", cancelled);
    return json ? std::optional<std::string>(encryptString(*json)) : std::nullopt;
}

std::optional<std::string>
KNAddressBookManager::prepareTheIncreaseABPersonsRequestString(const std::vector<KNPersonCardObject>& cards) {
    const auto json =
        requestJSON(cards, R"("version":"v1.0","part_count":"1","part_number":"1","command":"ok",)", nullptr);
    return json ? std::optional<std::string>(encryptString(*json)) : std::nullopt;
}

std::string KNAddressBookManager::encryptString(std::string_view json) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size());
    // The order is compress, scramble, then base64, and decryptString() undoes it backwards. Both
    // directions call the same KCContactScramble::apply(), so the round trip depends on apply()
    // undoing itself.
    const auto compressed = NSDataExtension::zlibDeflate(bytes).value_or(NSDataExtension::Bytes());
    return NSDataExtension::base64Encode(KCContactScramble::apply(compressed));
}

std::optional<std::string> KNAddressBookManager::decryptString(std::string_view data) {
    const auto scrambled = NSDataBase64::dataFromBase64String(data);
    if (scrambled.empty()) {
        return std::nullopt;
    }
    const auto json = NSDataExtension::zlibInflate(KCContactScramble::apply(scrambled));
    if (!json) {
        return std::nullopt;
    }
    return std::string(json->begin(), json->end());
}

void KNAddressBookManager::startSendSyncRequest() {
    sequence_.check();
    // While a read or a match is running, another start is ignored, which keeps one book from
    // being sent twice at once. Each finished or failed state accepts a new start.
    if (syncState_ != kStateWaiting && syncState_ != kStateMatched && syncState_ != kStateFailed &&
        syncState_ != kStateNoNetwork) {
        return;
    }
    setSyncState(kStateReading);
    // Clears the mark left by resetPersonCardManager(); with it still set, sendSyncRequest() would
    // return without sending.
    canceled_ = false;
    readAndSendThePersonsInAB();
}

void KNAddressBookManager::readAndSendThePersonsInAB() {
    sequence_.check();
    // Every read has its own flag. Raising the old one stops an earlier read for good, while the
    // new read starts with a fresh one.
    if (readCancelled_) {
        readCancelled_->store(true);
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    readCancelled_ = cancelled;
    const std::weak_ptr<KNAddressBookManager> weak = weak_from_this();
    accessAddressBook(
        [weak, cancelled] {
            base::DispatchQueue::global().async([weak, cancelled] {
                // A failed read becomes an empty list. If it failed through cancellation, the
                // check on the main queue drops it; otherwise the request goes out with no
                // contacts.
                auto cards = readInLocalAddressBook(cancelled.get()).value_or(std::vector<KNPersonCardObject>());
                auto text = prepareRequestString(cards, cancelled.get());
                base::mainQueue().async([weak, cancelled, cards = std::move(cards), text = std::move(text)]() mutable {
                    const auto manager = weak.lock();
                    // Looked at again here because a cancel may arrive after the last card was
                    // read. The flag is never lowered, so past this check the text was built
                    // completely.
                    if (!manager || cancelled->load()) {
                        return;
                    }
                    manager->persons_ = std::move(cards);
                    manager->sendSyncRequest(text);
                });
            });
        },
        [weak] {
            if (const auto manager = weak.lock()) {
                // A refusal ends the start: a later one is taken again.
                manager->setSyncState(kStateFailed);
                manager->tellDelegate([](KNAdressBookMgrDelegate& delegate) { delegate.failedSendAddressBookInfo(); });
            }
        });
}

void KNAddressBookManager::sendSyncRequest(const std::optional<std::string>& text) {
    sequence_.check();
    // The read is over, so its flag is let go; a later reset then has only the request to cancel.
    readCancelled_.reset();
    if (canceled_) {
        return;
    }
    setSyncState(kStateMatching);
    auto request = std::make_shared<KCContactRequest>();
    request_ = request;
    const std::weak_ptr<KNAddressBookManager> weak = weak_from_this();
    // The request holds its own completion, so a strong capture there would be a cycle that keeps
    // it alive.
    const std::weak_ptr<KCContactRequest> weakRequest = request;
    request->setOnCompletion([weak, weakRequest](const base::Value& reply) {
        const auto request = weakRequest.lock();
        KCContactRequest::dealAfterSucceed(reply, request ? request->methodKey() : std::string());
        if (const auto manager = weak.lock()) {
            manager->requestDidFinished(reply);
        }
    });
    request->setOnError([weak](const KCError& error) {
        if (const auto manager = weak.lock()) {
            manager->requestError(error);
        }
    });
    // A signed-in member's upload carries the session key; without a login the registration call
    // is used, which sends none.
    if (KCMainUser::sharedInstance()->checkLoginInfo()) {
        request->getUpdateList(text);
    } else {
        request->getRecommendFriendsUnreg(text);
    }
}

void KNAddressBookManager::requestDidFinished(const base::Value& reply) {
    sequence_.check();
    // Stored before the state changes, because setSyncState() hands result_ to the delegate. The
    // delegate hears twice: first the progress, then the success.
    result_ = reply;
    setSyncState(kStateMatched);
    tellDelegate([](KNAdressBookMgrDelegate& delegate) { delegate.successSendAddressBookInfo(); });
}

void KNAddressBookManager::requestError(const KCError& error) {
    sequence_.check();
    result_ = base::fail(error);
    const int64_t code = error.code();
    // These three codes lead to the no-network state and show the error on screen; other codes
    // lead to the failed state and show nothing here. Both states allow a new start.
    if (code == -1009 || code == 40001 || code == 40002) {
        setSyncState(kStateNoNetwork);
        error.showHUD();
    } else {
        setSyncState(kStateFailed);
    }
    tellDelegate([](KNAdressBookMgrDelegate& delegate) { delegate.failedSendAddressBookInfo(); });
}

float KNAddressBookManager::progressForState(int state) const {
    switch (state) {
    case kStateMatching:
        return 0.5f;
    case kStateMatched:
        return 1.0f;
    // Reading, waiting and both failure states report 0, so progress moves from 0 to 0.5 to 1 and
    // falls back on an error.
    default:
        return 0;
    }
}

std::string KNAddressBookManager::descriptionForState(int state) const {
    switch (state) {
    case kStateReading:
        return "正在读取通讯录...";
    case kStateMatching:
        return "正在匹配通讯录...";
    case kStateMatched:
        return "匹配通讯录完成";
    // The failure states share the waiting text, so a delegate must tell them apart by the state
    // number.
    default:
        return "正在等待匹配...";
    }
}

void KNAddressBookManager::setSyncState(int state) {
    sequence_.check();
    syncState_ = state;
    tellDelegate([this, state](KNAdressBookMgrDelegate& delegate) {
        delegate.syncProgressOfAdressBookManager(*this, state, progressForState(state), descriptionForState(state),
                                                 result_);
    });
}

void KNAddressBookManager::setDelegate(std::weak_ptr<KNAdressBookMgrDelegate> delegate) {
    sequence_.check();
    delegate_ = std::move(delegate);
    // Sets the state to itself to bring a new delegate up to date at once, for instance with 0.5
    // when it is attached during matching.
    setSyncState(syncState_);
}

void KNAddressBookManager::tellDelegate(const std::function<void(KNAdressBookMgrDelegate&)>& tell) {
    // The lock keeps the delegate alive for the length of the call, even if its owner lets go of
    // it meanwhile; a delegate already gone is skipped.
    if (const auto delegate = delegate_.lock()) {
        tell(*delegate);
    }
}

void KNAddressBookManager::resetPersonCardManager() {
    sequence_.check();
    // Covers a read whose result is still on its way, while the flag below stops one that is still
    // working through the cards.
    canceled_ = true;
    if (readCancelled_) {
        readCancelled_->store(true);
        readCancelled_.reset();
    }
    if (request_) {
        request_->cancelRequest();
        request_.reset();
    }
    persons_.clear();
    // Done while the delegate is still attached, so that it hears of the return to waiting;
    // dropping delegate_ first would leave nobody to tell.
    setSyncState(kStateWaiting);
    result_ = base::Value();
    delegate_.reset();
}
