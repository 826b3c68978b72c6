/*
 * Keeps one process-wide state (file, authorisation, live stores, log) behind a mutex, and lets
 * each store edit an in-memory copy of the file's people. create() reads the people once access is
 * authorised, edits mark the store changed, and save() writes the whole list back, then posts a
 * notice to the other registered stores. A store's observers sit in a Shared block that the state
 * holds only weakly, so being registered does not prolong its life. The mutex is not recursive, so
 * it is released before file(), notifyStores() or a store's destructor runs.
 */
#include "platform/device/AddressBook.h"

#include "platform/device/VCard.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Text.h"
#include "platform/base/Thread.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace device {

struct AddressBook::Shared {
    std::vector<ChangeObserver> observers; // touched on the store's thread only
    // Chosen in create(): posts to the creating thread, or to the main run loop when that thread
    // is no base::Thread.
    std::function<void(base::RunLoop::Task)> post;
};

namespace {

std::optional<std::filesystem::path> addressBookFromEnvironment() {
    const char* file = std::getenv("KELVOR_ADDRESS_BOOK");
    // An empty variable counts as unset, since an empty path would name no file but still look
    // like a chosen one.
    if (file == nullptr || *file == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(file);
}

struct AddressBookState {
    std::mutex mutex;
    std::optional<std::filesystem::path> file = addressBookFromEnvironment();
    AddressBookAuthorization status = AddressBookAuthorization::NotDetermined;
    bool requestAnswer = true;
    // Weak, so an entry can outlive its store; notifyStores() skips expired ones and the next
    // store's destructor sweeps them out.
    std::vector<std::weak_ptr<AddressBook::Shared>> stores;
    StandInLog log;
};

AddressBookState& addressBookState() {
    static base::NoDestructor<AddressBookState> state;
    static const base::ResetRegistry::Registration reset("device::AddressBook", [] { AddressBook::reset(); });
    return *state;
}

// A file named as contact programs name their exports keeps its people as vCards.
bool isVCardFile(const std::filesystem::path& file) {
    const std::string extension = base::text::toLower(file.extension().string());
    return extension == ".vcf" || extension == ".vcard";
}

// Each failure, from no file to broken JSON, yields an empty list; only the vCard ones are logged
// here.
std::vector<AddressBookPerson> readPeople(const std::optional<std::filesystem::path>& file) {
    std::vector<AddressBookPerson> people;
    if (!file) {
        return people;
    }
    std::error_code unknown;
    // file_size() reports a missing file as the largest value and sets the error, so without the
    // error test a missing book would be called too large. The test has to come after the call
    // that fills it in.
    if (isVCardFile(*file) && std::filesystem::file_size(*file, unknown) > VCard::kMaxBytes && !unknown) {
        base::log(base::LogLevel::Warning, "address book " + file->string() + ": too large for a vCard file");
        return people;
    }
    const auto bytes = base::AtomicFile::read(*file);
    if (!bytes) {
        return people;
    }
    const std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // The content decides as well as the name, so vCards under another extension are still read as
    // such.
    if (isVCardFile(*file) || VCard::looksLike(content)) {
        auto cards = VCard::read(content);
        if (!cards) {
            base::log(base::LogLevel::Warning, "address book " + file->string() + ": " + cards.error().message());
            return people;
        }
        return std::move(*cards);
    }
    const auto json = base::Json::read(std::span<const uint8_t>(*bytes));
    if (!json) {
        return people;
    }
    const base::Value& list = (*json)["people"];
    if (!list.isArray()) {
        return people;
    }
    for (const auto& entry : list.asArray()) {
        if (auto person = AddressBookPerson::fromValue(entry)) {
            people.push_back(std::move(*person));
        }
    }
    return people;
}

bool writePeopleTo(const std::filesystem::path& file, const std::vector<AddressBookPerson>& people) {
    // Only the name decides here: people read as vCards from a file called "book.json" are written
    // back as JSON.
    if (isVCardFile(file)) {
        return base::AtomicFile::write(file, VCard::write(people)).has_value();
    }
    base::Array list;
    for (const auto& person : people) {
        list.push_back(person.toValue());
    }
    const std::string text = base::Json::write(base::Value(base::Dictionary{{"people", base::Value(std::move(list))}}));
    return base::AtomicFile::write(file, text).has_value();
}

// Tells every store but the one that changed the book, each on its own thread.
void notifyStores(const AddressBook::Shared* except) {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    for (const auto& weak : state.stores) {
        const auto store = weak.lock();
        if (!store || store.get() == except) {
            continue;
        }
        // Posted under the lock: a store unregisters under it before its thread can go.
        store->post([weak] {
            // The store may have gone between the post and this call; its observers are then not
            // called.
            if (const auto alive = weak.lock()) {
                // Copied, so that an observer which adds another does not invalidate the loop; the
                // new one is first called at the next notice.
                const auto observers = alive->observers;
                for (const auto& observer : observers) {
                    observer();
                }
            }
        });
    }
}

} // namespace

void AddressBook::setFile(std::optional<std::filesystem::path> file) {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    state.file = std::move(file);
}

std::optional<std::filesystem::path> AddressBook::file() {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    return state.file;
}

bool AddressBook::writePeople(const std::vector<AddressBookPerson>& people) {
    const auto target = file();
    return target && writePeopleTo(*target, people);
}

std::vector<AddressBookPerson> AddressBook::storedPeople() {
    return readPeople(file());
}

AddressBookAuthorization AddressBook::authorizationStatus() {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    return state.status;
}

void AddressBook::setAuthorizationStatus(AddressBookAuthorization status) {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    state.status = status;
}

void AddressBook::setRequestAnswer(bool granted) {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    state.requestAnswer = granted;
}

void AddressBook::requestAccess(std::function<void(bool granted)> done) {
    bool granted = false;
    {
        AddressBookState& state = addressBookState();
        std::lock_guard lock(state.mutex);
        state.log.append("request access");
        // Only the first request settles the status: with an answer of false it becomes Denied,
        // and a later setRequestAnswer(true) changes nothing until the status is set back to
        // NotDetermined.
        if (state.status == AddressBookAuthorization::NotDetermined) {
            state.status =
                state.requestAnswer ? AddressBookAuthorization::Authorized : AddressBookAuthorization::Denied;
        }
        granted = state.status == AddressBookAuthorization::Authorized;
    }
    // The answer is fixed under the lock but delivered outside it, so the callback may use the
    // address book itself.
    base::DispatchQueue::global().async([done = std::move(done), granted] { done(granted); });
}

AddressBook::AddressBook() = default;

std::unique_ptr<AddressBook> AddressBook::create() {
    AddressBookState& state = addressBookState();
    // Declared outside the locked block below: when access is refused, the lock goes first and
    // then the store, whose destructor takes the same mutex.
    std::unique_ptr<AddressBook> store(new AddressBook());
    store->shared_ = std::make_shared<Shared>();
    if (base::Thread* thread = base::Thread::current()) {
        store->shared_->post = [thread](base::RunLoop::Task task) { thread->post(std::move(task)); };
    } else {
        store->shared_->post = [](base::RunLoop::Task task) { base::RunLoop::main().post(std::move(task)); };
    }
    {
        std::lock_guard lock(state.mutex);
        state.log.append("create");
        if (state.status != AddressBookAuthorization::Authorized) {
            return nullptr;
        }
        // Registered before the people are read, so a save by another store during the read still
        // reaches this one as a notice.
        state.stores.push_back(store->shared_);
    }
    store->reload();
    return store;
}

// Once the entry is erased no new notice is posted for this store, and one already posted finds
// the Shared block gone.
AddressBook::~AddressBook() {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    std::erase_if(state.stores, [this](const std::weak_ptr<Shared>& weak) {
        const auto store = weak.lock();
        return !store || store == shared_;
    });
}

void AddressBook::reload() {
    const auto target = file();
    log().append("people");
    people_ = readPeople(target);
    changed_ = false;
}

// The pointer lasts only until people_ grows or is read again; with a repeated id the first person
// is meant.
AddressBookPerson* AddressBook::find(uint32_t recordId) {
    const auto it = std::find_if(people_.begin(), people_.end(),
                                 [recordId](const AddressBookPerson& person) { return person.recordId == recordId; });
    return it == people_.end() ? nullptr : &*it;
}

bool AddressBook::hasImage(uint32_t recordId) const {
    return std::any_of(people_.begin(), people_.end(), [recordId](const AddressBookPerson& person) {
        return person.recordId == recordId && !person.image.empty();
    });
}

bool AddressBook::setImage(uint32_t recordId, base::Bytes image) {
    log().append("image " + std::to_string(recordId));
    AddressBookPerson* person = find(recordId);
    if (!person) {
        return false;
    }
    person->image = std::move(image);
    changed_ = true;
    return true;
}

bool AddressBook::removeImage(uint32_t recordId) {
    // An empty image means none, as hasImage() tests; the log shows this as an "image" request
    // too.
    return setImage(recordId, {});
}

std::vector<AddressBookEntry> AddressBook::urls(uint32_t recordId) const {
    for (const auto& person : people_) {
        if (person.recordId == recordId) {
            return person.urls;
        }
    }
    return {};
}

bool AddressBook::setUrls(uint32_t recordId, std::vector<AddressBookEntry> urls) {
    log().append("urls " + std::to_string(recordId));
    AddressBookPerson* person = find(recordId);
    if (!person) {
        return false;
    }
    person->urls = std::move(urls);
    changed_ = true;
    return true;
}

uint32_t AddressBook::addPerson(AddressBookPerson person) {
    // One above the highest id in this store, whatever id the caller put in: 1, 4 and 2 give 5,
    // and an empty book gives 1.
    uint32_t next = 1;
    for (const auto& existing : people_) {
        next = std::max(next, existing.recordId + 1);
    }
    person.recordId = next;
    log().append("add " + std::to_string(next));
    people_.push_back(std::move(person));
    changed_ = true;
    return next;
}

bool AddressBook::save() {
    const auto target = file();
    log().append("save " + std::to_string(people_.size()));
    if (!target) {
        // A phone without contacts keeps nothing; a book with people and nowhere to keep them fails.
        return people_.empty();
    }
    // A failed write leaves changed_ set and tells no other store, so save() can be tried again.
    if (!writePeopleTo(*target, people_)) {
        return false;
    }
    changed_ = false;
    notifyStores(shared_.get());
    return true;
}

void AddressBook::revert() {
    reload();
}

void AddressBook::addChangeObserver(ChangeObserver observer) {
    shared_->observers.push_back(std::move(observer));
}

void AddressBook::simulateExternalChange() {
    log().append("outside change");
    // Null matches no store, so every registered one is told.
    notifyStores(nullptr);
}

StandInLog& AddressBook::log() {
    return addressBookState().log;
}

void AddressBook::reset() {
    AddressBookState& state = addressBookState();
    std::lock_guard lock(state.mutex);
    state.file = addressBookFromEnvironment();
    state.status = AddressBookAuthorization::NotDetermined;
    state.requestAnswer = true;
    // Stores still alive lose their registration and hear of no further changes, though they can
    // still read and save.
    state.stores.clear();
    state.log.clear();
}

} // namespace device
