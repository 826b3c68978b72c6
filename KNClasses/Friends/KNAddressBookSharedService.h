#pragma once
// The watcher of the phone's address book: while watching is switched on, contacts added to the address book are
// noticed on a thread of its own, and 30 s after the last change of a burst the contacts whose first phone number
// the device's snapshot ("kkAddressBookFriendsList") lacks are uploaded as an incremental sync. The snapshot
// grows by what the server accepted; a failed upload drops the pending contacts, so the next change finds them
// again. Without a network or a complete sign-in they wait, and go 30 s after Wi-Fi comes back.
//
// The pending contacts and the snapshot are touched on one serial queue only; requests and timers run on the
// main thread; the address book's change callback arrives on the watcher thread. One per process.

#include "KNClasses/Floors/FriendsShared/KCContactRequest.h"
#include "KNClasses/Floors/FriendsShared/KNPersonCardObject.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Status.h"
#include "platform/base/Thread.h"
#include "platform/base/Timer.h"
#include "platform/device/AddressBook.h"
#include "platform/net/Reachability.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class KNAddressBookSharedService final : public std::enable_shared_from_this<KNAddressBookSharedService> {
public:
    static constexpr std::string_view kAddressBookExternalChangeNotification = "KNAddressBookExternalChangeNotification";
    static constexpr std::string_view kQueueName = "addresBookserialQueuea";
    static constexpr double kChangeDelay = 30.0;

    static std::shared_ptr<KNAddressBookSharedService> sharedInstance();
    // Stops the watcher thread and forgets the service (test fixtures).
    static void resetForTesting();
    explicit KNAddressBookSharedService(base::PassKey<KNAddressBookSharedService>);
    ~KNAddressBookSharedService();

    // Reads and uploads the whole address book with a manager of its own, then answers on the main thread
    // whether the upload was accepted.
    static void uploadWholeAddressBook(std::function<void(bool uploaded)> done);

    // Starts watching once address-book access is granted (a first watch writes the snapshot and uploads the
    // whole book); stops watching. Either returns once the watcher thread has done its part.
    void registerForAddressBookChanges();
    void deregisterForAddressBookChanges();
    bool isRegistered() const { return registered_; }

    // The feature alert "watch_addressbook_alert": "好" watches and stores the setting on, "不允许" stores it off.
    void commonAlertViewDone();
    void commonAlertViewCancel();

    // --- The steps, public for their tests
    // On the watcher thread: a change, unless watching is switched off, (re)starts the 30 s delay.
    void handleAddressBookExternalCallBack();
    // Main thread, when the delay is over: the contacts new since the snapshot, on the serial queue.
    void addressBookChanged();
    // Serial queue: the pending contacts go out, when there is a network and a signed-in member.
    void sendIncreaseSyncRequest();
    void requestDidFinished();
    void requestError();
    void networkStatusChanged(net::NetworkStatus status);
    // Serial queue: every contact now becomes the snapshot.
    void copyAddressBookPersonsIntoDocumet();

    const base::DispatchQueue& serialQueue() const { return queue_; }
    // The pending contacts, read on the serial queue.
    std::vector<KNPersonCardObject> changedPersonsInAddressBook() const;
    bool isChangeTimerRunning() const { return changeTimer_.isValid(); }
    // Returns once the watcher thread has run what was posted to it before (tests).
    void waitForWatcherThread() {
        if (thread_.isStarted()) {
            thread_.performAndWait([] {});
        }
    }

    // The snapshot as stored; fails when none is stored (kFileDomain, ENOENT) or it is no list.
    static base::Result<std::vector<KNPersonCardObject>> readSnapshot();
    static void saveSnapshot(const std::vector<KNPersonCardObject>& cards);

private:
    static void postChangeToMain(const std::weak_ptr<KNAddressBookSharedService>& weak);
    void start();
    void didGrantAccess();
    void restartChangeTimer(std::function<void()> fire);

    base::Thread thread_;
    // Watcher thread only.
    std::unique_ptr<device::AddressBook> addressBook_;
    std::atomic<bool> registered_{false};
    // Main thread only.
    base::Timer changeTimer_;
    std::shared_ptr<KCContactRequest> contactRequest_;
    base::ObserverToken changeObservation_;
    base::ObserverToken networkObservation_;
    // Serial queue only.
    base::DispatchQueue queue_;
    std::vector<KNPersonCardObject> changedPersonsInAddressBook_;
    base::SequenceChecker sequence_;
};
