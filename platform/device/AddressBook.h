#pragma once
// The stand-in of the phone's address book: a JSON file of people that a run names (KELVOR_ADDRESS_BOOK) or a
// test sets, read and written whole (written atomically). The member's authorisation is not determined,
// restricted, denied or authorised; a request for access is answered on another queue with the answer the
// run or test set. Each thread makes its own store (create()), reads all people, changes images, URLs and new
// people in memory, and saves or reverts them. A save by another store, a rewrite of the file seen at the next
// look, or a test's call counts as an outside change and calls a store's observers back on the run loop of the
// thread that made it. Every request is logged ("people", "save 2", "image 3" ...).
//
// The file: {"people": [{"record_id": 1, "first_name", "last_name", "phones": [{"label", "value"}], "emails":
// [...], "ims": [{"label", "service", "username"}], "birthday": seconds since 1970, "urls": [{"label",
// "value"}], "image": Base64}]}.
//
// A store is used on the thread that made it; the class operations are thread-safe.

#include "platform/base/Value.h"
#include "platform/device/AddressBookPerson.h"
#include "platform/device/StandInLog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace device {

enum class AddressBookAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

class AddressBook {
public:
    static constexpr std::string_view kHomePageLabel = kAddressBookHomePageLabel;
    static constexpr std::string_view kMobileLabel = kAddressBookMobileLabel;

    // The file a run reads: KELVOR_ADDRESS_BOOK when set.
    static void setFile(std::optional<std::filesystem::path> file);
    static std::optional<std::filesystem::path> file();
    // Writes the people as the file (a test's fixture).
    static bool writePeople(const std::vector<AddressBookPerson>& people);
    // The people as the file holds them now.
    static std::vector<AddressBookPerson> storedPeople();

    static AddressBookAuthorization authorizationStatus();
    static void setAuthorizationStatus(AddressBookAuthorization status);
    // What a request made while not determined answers (and the status it leaves).
    static void setRequestAnswer(bool granted);
    // Answers on another queue: granted or not; only a not-determined status asks the member.
    static void requestAccess(std::function<void(bool granted)> done);

    // A store of the calling thread; nothing without authorisation.
    static std::unique_ptr<AddressBook> create();
    ~AddressBook();

    // Every person, in record order (this store's unsaved changes included).
    const std::vector<AddressBookPerson>& people() const { return people_; }
    bool hasImage(uint32_t recordId) const;
    bool setImage(uint32_t recordId, base::Bytes image);
    bool removeImage(uint32_t recordId);
    std::vector<AddressBookEntry> urls(uint32_t recordId) const;
    bool setUrls(uint32_t recordId, std::vector<AddressBookEntry> urls);
    // The new person's record id.
    uint32_t addPerson(AddressBookPerson person);
    bool hasUnsavedChanges() const { return changed_; }
    // Writes every person; false when the file cannot be written (the changes stay unsaved).
    bool save();
    // Drops the unsaved changes and reads the file again.
    void revert();

    using ChangeObserver = std::function<void()>;
    void addChangeObserver(ChangeObserver observer);
    // An outside change now (a test's edit in the phone's own address book).
    static void simulateExternalChange();

    static StandInLog& log();
    // No file (unless the run named one), not determined, requests granted, no stores observed, empty log.
    static void reset();

    // A store's registration for outside changes (its observers and its thread).
    struct Shared;

private:
    AddressBook();
    AddressBookPerson* find(uint32_t recordId);
    void reload();

    std::vector<AddressBookPerson> people_;
    bool changed_ = false;
    std::shared_ptr<Shared> shared_;
};

} // namespace device
