/*
 * Carries a sync from the server's reply to contacts changed on the device, and can take those
 * changes back. requestDidFinished pairs the uploaded people with the reply, getHeadImages fetches
 * their pictures into the paired cards, and loadAllImage then marks the sync ready to write. The
 * write waits for a caller's startUpdatePersonCards, which runs on a worker and reports back on
 * the main queue through endUpdatePersonCard. The static functions touch no member of the manager:
 * each opens its own address book and ends in one save. The write and the undo share a record
 * file, whose entries tell deleteSyncData what may be removed.
 */
#include "KNClasses/Friends/KNSyncManager.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KCCommon/KCMainUser.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/device/AddressBook.h"
#include "platform/gfx/ImageEncoder.h"

#include <algorithm>
#include <map>

namespace {

// One head picture's download, stored in the card at its place.
class SyncHeadDownload final : public PicwellManagerDelegate {
public:
    SyncHeadDownload(std::weak_ptr<KNSyncManager> manager, size_t index)
        : manager_(std::move(manager)), index_(index) {}
    // Without a picture, or when the PNG encoding fails, the card stays as it was, so the write
    // passes over its picture but can still set its home link.
    void webImageManagerDidFinishWithImage(PicwellManager&, const gfx::ImagePtr& image) override {
        const auto manager = manager_.lock();
        if (!manager || !image) {
            return;
        }
        if (auto png = gfx::ImageEncoder::png(*image)) {
            manager->headImageLoaded(index_, std::move(*png));
        }
    }

private:
    // Weak because the manager holds these objects in downloads_; a strong pointer would keep both
    // alive in a cycle.
    std::weak_ptr<KNSyncManager> manager_;
    size_t index_;
};

// A record that is absent, unreadable or not valid JSON reads as an empty array, so callers treat
// it as no earlier sync.
base::Array readRecord(const std::filesystem::path& file) {
    const auto bytes = base::AtomicFile::read(file);
    if (!bytes) {
        return {};
    }
    const auto json = base::Json::read(std::span<const uint8_t>(*bytes));
    return json ? json->asArray().toArray() : base::Array();
}

} // namespace

KNSyncManager::KNSyncManager() {
    imageDownloadMgr_ = KVBatchImageManager::create();
}

// The worker shares ownership of the flag, so it can still read it after the manager is gone and
// stop at the next card.
KNSyncManager::~KNSyncManager() {
    if (writeCancelled_) {
        writeCancelled_->store(true);
    }
}

std::filesystem::path KNSyncManager::updatedPersonsFilePath() {
    return KCMainUser::sharedInstance()->userDocumentPath() / kRecordFile;
}

// The error_code overload keeps a file system error from throwing; it counts as nothing to delete.
bool KNSyncManager::hasSyncDataToDelete() {
    std::error_code error;
    return std::filesystem::exists(updatedPersonsFilePath(), error);
}

float KNSyncManager::progressForState(int state) const {
    switch (state) {
    case kStateDownloading:
        return 0.4f;
    case kStateWriting:
        return 0.8f;
    case kStateMatched:
        return 1.0f;
    default:
        return 0;
    }
}

std::string KNSyncManager::descriptionForState(int state) const {
    switch (state) {
    case kStateReading:
        return "正在读取通讯录...";
    case kStateDownloading:
        return "正在下载头像...";
    case kStateWriting:
        return "正在写入通讯录...";
    case kStateMatched:
        return "同步过程完成！";
    case kStateFailed:
        return "同步失败，请重试";
    default:
        return "正在等待同步...";
    }
}

// Keeps only the people whose serial number appears in the reply. With persons 0, 1 and 2 uploaded
// and only 1 in "updated_list", updatesPersonCards_ holds one card, at index 0. The card is a copy
// of the person, so names and record id come from the contact and only the URLs from the server.
void KNSyncManager::requestDidFinished(const base::Value& reply) {
    sequence_.check();
    result_ = reply;
    updatesPersonCards_.clear();
    const base::Value& updated = reply["updated_list"];
    const base::ArrayView entries = updated.asArray();
    for (const KNPersonCardObject& person : persons_) {
        const auto match = std::find_if(entries.begin(), entries.end(), [&person](const base::Value& entry) {
            return entry.isDictionary() && person.serialNumber &&
                   KCFriendItem::integerOf(entry["serial_number"]) == *person.serialNumber;
        });
        if (match == entries.end()) {
            continue;
        }
        KNPersonCardObject card = person;
        const KCFriendItem item = KCFriendItem::itemWithDicInfo(*match);
        card.headURL = item.headURL;
        card.tinyURL = KCFriendItem::textOf((*match)["tiny_url"]);
        card.mainURL = KCFriendItem::textOf((*match)["main_url"]);
        card.largeURL = KCFriendItem::textOf((*match)["large_url"]);
        card.profilePageURL = KCFriendItem::textOf((*match)["profile_url"]);
        updatesPersonCards_.push_back(std::move(card));
    }
    setSyncState(kStateDownloading);
    const std::weak_ptr<KNSyncManager> weak = std::static_pointer_cast<KNSyncManager>(shared_from_this());
    // Queued rather than called, since getHeadImages can move straight on to kStateWriting; this
    // way kStateDownloading is set and this method has returned first. The weak pointer drops the
    // step if the manager dies in between.
    base::mainQueue().async([weak] {
        if (const auto manager = weak.lock()) {
            manager->getHeadImages();
        }
    });
}

void KNSyncManager::getHeadImages() {
    sequence_.check();
    std::vector<std::string> urls;
    downloads_.clear();
    const std::weak_ptr<KNSyncManager> weak = std::static_pointer_cast<KNSyncManager>(shared_from_this());
    for (size_t i = 0; i < updatesPersonCards_.size(); ++i) {
        const KNPersonCardObject& card = updatesPersonCards_[i];
        // urls and downloads_ grow together, so a picture's URL and its receiver share a position.
        // The receiver keeps the card's own index instead: if only card 2 needs a picture, it sits
        // at position 0 but stores into card 2.
        if (!card.headURL.empty() && (card.isNeedHeadUpdate || needReplaceHeadImg_)) {
            urls.push_back(card.headURL);
            downloads_.push_back(std::make_shared<SyncHeadDownload>(weak, i));
        }
    }
    // With no batch started, loadAllImage can't be relied on to move the sync on, so the state is
    // set here.
    if (urls.empty() || !imageDownloadMgr_) {
        setSyncState(kStateWriting);
        return;
    }
    imageDownloadMgr_->setBatchDelegate(weak);
    imageDownloadMgr_->downloadWithURLs(urls, downloads_);
}

void KNSyncManager::headImageLoaded(size_t index, base::Bytes png) {
    sequence_.check();
    // requestDidFinished rebuilds the list, so an index from an earlier batch may lie past its
    // end.
    if (index < updatesPersonCards_.size()) {
        updatesPersonCards_[index].headImage = std::move(png);
        updatesPersonCards_[index].isHeadUpdated = true;
    }
}

void KNSyncManager::loadAllImage() {
    sequence_.check();
    downloads_.clear();
    setSyncState(kStateWriting);
}

void KNSyncManager::startUpdatePersonCards(std::vector<KNPersonCardObject> cards) {
    sequence_.check();
    if (writeCancelled_) {
        writeCancelled_->store(true);
    }
    // Each write gets a flag of its own. Setting a shared one back to false would revive the
    // earlier write that was just told to stop.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    writeCancelled_ = cancelled;
    const std::weak_ptr<KNSyncManager> weak = std::static_pointer_cast<KNSyncManager>(shared_from_this());
    // Taken before the hop to the worker, so the whole write keeps to the record of the member
    // signed in now.
    const std::filesystem::path record = updatedPersonsFilePath();
    base::DispatchQueue::global().async([weak, cancelled, record, cards = std::move(cards)] {
        const int count = updatePersonCards(cards, record, cancelled.get());
        base::mainQueue().async([weak, cancelled, count] {
            const auto manager = weak.lock();
            // Checked again here because a cancel can arrive after the worker has finished. It
            // also keeps the 0 that a cancelled write returns from being shown as a completed
            // sync.
            if (manager && !cancelled->load() && !manager->canceled()) {
                manager->endUpdatePersonCard(count);
            }
        });
    });
}

void KNSyncManager::endUpdatePersonCard(int count) {
    sequence_.check();
    // Only a negative count is a failure; 0 means that no contact needed a change and still ends
    // in kStateMatched.
    if (count < 0) {
        setSyncState(kStateFailed);
        return;
    }
    updatedTotalNumber_ = count;
    setSyncState(kStateMatched);
}

int KNSyncManager::updatePersonCards(const std::vector<KNPersonCardObject>& cards, const std::filesystem::path& record,
                                     const std::atomic<bool>* cancelled) {
    const auto book = device::AddressBook::create();
    if (!book) {
        // A book that cannot be opened is a failed write, not a sync stuck before writing.
        return -1;
    }
    int count = 0;
    base::Array written;
    for (const KNPersonCardObject& card : cards) {
        // Leaves before the save and the record. The flag is read once per card, so a cancel after
        // the last card no longer stops either.
        if (cancelled && cancelled->load()) {
            return 0;
        }
        if (!card.recordId) {
            continue;
        }
        const uint32_t id = *card.recordId;
        const auto& people = book->people();
        // The contact may have been deleted since the book was read for the upload.
        if (std::none_of(people.begin(), people.end(),
                         [id](const device::AddressBookPerson& person) { return person.recordId == id; })) {
            continue;
        }
        const bool wroteImage = card.isHeadUpdated && !card.headImage.empty() && book->setImage(id, card.headImage);
        bool changed = wroteImage;
        if (!card.profilePageURL.empty()) {
            std::vector<device::AddressBookEntry> urls = book->urls(id);
            bool found = false;
            for (auto& entry : urls) {
                if (entry.label == kHomePageLabel) {
                    found = true;
                    // The comparison must come before the assignment, or the old link would be
                    // lost and no change seen. A contact already holding the same link is not
                    // counted unless its picture was written.
                    changed = changed || entry.value != card.profilePageURL;
                    entry.value = card.profilePageURL;
                }
            }
            if (!found) {
                urls.push_back({std::string(kHomePageLabel), card.profilePageURL});
                changed = true;
            }
            // Receives the full list, with the contact's other URLs carried over from the read
            // above.
            book->setUrls(id, std::move(urls));
        }
        // Counts contacts, not fields: a new picture and a new link on one contact add 1.
        if (changed) {
            ++count;
            written.push_back(card.getPersonProfileWithorWithoutImage(card.isHeadUpdated));
        }
    }
    // Saved before the record is written, so a failed save leaves no entries for changes that
    // never reached the book.
    if (!book->save()) {
        return -1;
    }
    // When nothing changed no file is created, so hasSyncDataToDelete doesn't report an undo that
    // would have nothing to do.
    if (!written.empty()) {
        // Earlier syncs of other contacts stay undoable: the record is merged by contact.
        std::map<int64_t, base::Value> byRecord;
        base::Array merged;
        for (const base::Value& entry : readRecord(record)) {
            byRecord[KCFriendItem::integerOf(entry["recordId"])] = entry;
        }
        // Goes after the old entries so that the newer one wins. A record of contacts 7 and 9
        // merged with a write of 9 and 12 gives 7 as it was, the new 9, and 12.
        for (const base::Value& entry : written) {
            byRecord[KCFriendItem::integerOf(entry["recordId"])] = entry;
        }
        for (auto& [id, entry] : byRecord) {
            merged.push_back(std::move(entry));
        }
        std::error_code error;
        std::filesystem::create_directories(record.parent_path(), error);
        (void)base::AtomicFile::write(record, base::Json::write(base::Value(std::move(merged))));
    }
    return count;
}

// Doesn't look for existing contacts, so the caller must pass only people the book lacks; a card
// given twice is added twice. All additions share one save.
bool KNSyncManager::insertPersonCards(const std::vector<KNPersonCardObject>& cards) {
    const auto book = device::AddressBook::create();
    if (!book) {
        return false;
    }
    for (const KNPersonCardObject& card : cards) {
        device::AddressBookPerson person;
        person.firstName = card.firstName;
        person.lastName = card.lastName;
        person.image = card.headImage;
        if (!card.profilePageURL.empty()) {
            person.urls.push_back({std::string(kHomePageLabel), card.profilePageURL});
        }
        person.phones = card.phoneNumbers;
        book->addPerson(std::move(person));
    }
    if (!book->save()) {
        return false;
    }
    // Logged once per card, and only after the save has succeeded.
    for (size_t i = 0; i < cards.size(); ++i) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("610");
    }
    return true;
}

bool KNSyncManager::deleteSyncData() {
    const auto book = device::AddressBook::create();
    if (!book) {
        return false;
    }
    const std::filesystem::path record = updatedPersonsFilePath();
    for (const base::Value& entry : readRecord(record)) {
        const auto id = static_cast<uint32_t>(KCFriendItem::integerOf(entry["recordId"]));
        const auto& people = book->people();
        const auto person = std::find_if(people.begin(), people.end(),
                                         [id](const device::AddressBookPerson& p) { return p.recordId == id; });
        // A contact deleted since the sync has nothing left to undo.
        if (person == people.end()) {
            continue;
        }
        // A name that is empty in the record is not compared. With "Li" recorded as first name and
        // no last name, a contact now called "Li Wang" still counts as the same.
        const std::string first = KCFriendItem::textOf(entry["firstName"]);
        const std::string last = KCFriendItem::textOf(entry["lastName"]);
        // A contact renamed since is the person's own now.
        if ((!first.empty() && first != person->firstName) || (!last.empty() && last != person->lastName)) {
            continue;
        }
        const std::string checksum = KCFriendItem::textOf(entry["md5Checksum"]);
        // The picture goes only while its checksum still equals the recorded one, so a picture the
        // user has put in since stays.
        if (!checksum.empty() && !person->image.empty() && KNPersonCardObject::md5Checksum(person->image) == checksum) {
            book->removeImage(id);
        }
        const std::string link = KCFriendItem::textOf(entry["profilePageURL"]);
        if (!link.empty()) {
            std::vector<device::AddressBookEntry> urls = book->urls(id);
            // Every copy of the link the syncs wrote goes.
            std::erase_if(urls, [&link](const device::AddressBookEntry& url) {
                return url.label == kHomePageLabel && url.value == link;
            });
            book->setUrls(id, std::move(urls));
        }
    }
    // The record is removed only after a successful save; on failure it stays, so the undo can be
    // tried again.
    if (!book->save()) {
        return false;
    }
    std::error_code error;
    std::filesystem::remove(record, error);
    return true;
}

void KNSyncManager::resetPersonCardManager() {
    sequence_.check();
    updatedTotalNumber_ = 0;
    // Stops a running write at its next card and makes its queued result be dropped, so it can't
    // change the state after the reset.
    if (writeCancelled_) {
        writeCancelled_->store(true);
    }
    imageDownloadMgr_.reset();
    downloads_.clear();
    KNAddressBookManager::resetPersonCardManager();
}
