#pragma once
// Reads the whole address book, turns it into the contacts upload (JSON of cards, compressed, scrambled,
// Base64), sends it and reports its progress to a delegate as a small state machine:
//   1 waiting → 2 reading → 3 matching → 7 done, or 8 failed (also when access is refused), 9 no network.
// A start is taken in states 1, 7, 8 and 9 only. It also holds the access checks that every address-book
// feature calls first, and the incremental upload text of contacts added since the last upload.
//
// Main thread; the book is read and the text built on a worker, and a reset stops an upload whose reading is
// still under way.

#include "KNClasses/Floors/FriendsShared/KNPersonCardObject.h"

#include "KCCommon/KCError.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCContactRequest;
class KNAddressBookManager;

// Why the phone's address book gave no cards.
enum class AddressBookRead { NoAccess = 1, Empty, Cancelled };
constexpr std::string_view statusDomain(AddressBookRead) {
    return "address book";
}

// What the last upload ended with: the reply (null before the first and after a reset), or why it failed (the
// request's KCError, as the status of its domain).
using KNAddressBookResult = base::Result<base::Value>;

class KNAdressBookMgrDelegate {
public:
    virtual ~KNAdressBookMgrDelegate() = default;
    virtual void syncProgressOfAdressBookManager(KNAddressBookManager& manager, int state, float progress,
                                                 const std::string& description, const KNAddressBookResult& result) {
        (void)manager, (void)state, (void)progress, (void)description, (void)result;
    }
    virtual void successSendAddressBookInfo() {}
    virtual void failedSendAddressBookInfo() {}
};

class KNAddressBookManager : public std::enable_shared_from_this<KNAddressBookManager> {
public:
    static constexpr int kStateWaiting = 1;
    static constexpr int kStateReading = 2;
    static constexpr int kStateMatching = 3;
    static constexpr int kStateMatched = 7;
    static constexpr int kStateFailed = 8;
    static constexpr int kStateNoNetwork = 9;
    static constexpr std::string_view kDeniedTitle = "请在设置->隐私->通讯录中打开凯沃，以便使用通讯录找好友";

    static std::shared_ptr<KNAddressBookManager> create() { return std::make_shared<KNAddressBookManager>(); }
    KNAddressBookManager() = default;
    virtual ~KNAddressBookManager();

    void startSendSyncRequest();
    // The reading and sending without the state guard.
    void readAndSendThePersonsInAB();
    void sendSyncRequest(const std::optional<std::string>& text);
    virtual void requestDidFinished(const base::Value& reply);
    virtual void requestError(const KCError& error);

    void setSyncState(int state);
    int syncState() const { return syncState_; }
    virtual float progressForState(int state) const;
    virtual std::string descriptionForState(int state) const;
    // A new delegate hears the current state at once.
    void setDelegate(std::weak_ptr<KNAdressBookMgrDelegate> delegate);
    virtual void resetPersonCardManager();

    const std::vector<KNPersonCardObject>& personsLastReadFromAddressbook() const { return persons_; }
    const KNAddressBookResult& result() const { return result_; }
    bool canceled() const { return canceled_; }

    // Authorised: YES. Denied or restricted: the alert, NO. Not decided: asks the member, NO for now; a yes then
    // runs `allowed` on the main thread, so the feature opens without a second tap.
    static bool canAccessAdressBook(std::function<void()> allowed = {});
    // Granted or denied on the main thread; a refusal shows the alert first.
    static void accessAddressBook(std::function<void()> granted, std::function<void()> denied);
    // Every person as a card with its serial number; fails without access, for an empty book or a cancel.
    static base::Result<std::vector<KNPersonCardObject>>
    readInLocalAddressBook(const std::atomic<bool>* cancelled = nullptr);
    // {"mobile_type", "contacts"} scrambled; nothing after a cancel.
    static std::optional<std::string> prepareRequestString(const std::vector<KNPersonCardObject>& cards,
                                                           const std::atomic<bool>* cancelled = nullptr);
    // {"version" "v1.0", "part_count" "1", "part_number" "1", "command" "ok", "mobile_type", "contacts"}.
    static std::optional<std::string>
    prepareTheIncreaseABPersonsRequestString(const std::vector<KNPersonCardObject>& cards);
    // The JSON text as it travels: compressed, scrambled, Base64.
    static std::string encryptString(std::string_view json);
    // The upload's JSON text again; nothing for a text that is not one.
    static std::optional<std::string> decryptString(std::string_view data);
    // The JSON of the cards before scrambling, with the members before "mobile_type" given.
    static std::optional<std::string> requestJSON(const std::vector<KNPersonCardObject>& cards, std::string_view head,
                                                  const std::atomic<bool>* cancelled);

protected:
    std::weak_ptr<KNAdressBookMgrDelegate> delegate() const { return delegate_; }
    // The request of the upload under way, for subclasses that send more.
    std::shared_ptr<KCContactRequest> request_;
    std::vector<KNPersonCardObject> persons_;
    KNAddressBookResult result_;

private:
    void tellDelegate(const std::function<void(KNAdressBookMgrDelegate&)>& tell);

    int syncState_ = kStateWaiting;
    bool canceled_ = false;
    // The reading of the current start; a reset or a new start gives up the old one.
    std::shared_ptr<std::atomic<bool>> readCancelled_;
    std::weak_ptr<KNAdressBookMgrDelegate> delegate_;
    base::SequenceChecker sequence_;
};
