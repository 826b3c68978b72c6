/*
 * Keeps posts as one archive file each, where the extension tells whether the post was waiting or
 * in flight. A write puts the new file down first and only then removes the one under the other
 * extension, so a stop in between leaves two files rather than none. A load reads the folder back,
 * sorts the posts and reduces such pairs to one; each loaded post then goes to settle, which moves
 * it to a file under its own id. These steps find files through postId, so a post's id must not
 * change between them.
 */
#include "KCCommon/KCSendQueueStore.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPostState.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/Log.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string_view extensionOf(KCSendQueueStore::Slot slot) {
    return slot == KCSendQueueStore::Slot::InFlight ? KCSendQueueStore::kInFlightExtension
                                                    : KCSendQueueStore::kQueuedExtension;
}

KCSendQueueStore::Slot otherSlot(KCSendQueueStore::Slot slot) {
    return slot == KCSendQueueStore::Slot::InFlight ? KCSendQueueStore::Slot::Queued : KCSendQueueStore::Slot::InFlight;
}

// Oldest first: the order in which the posts were first queued, as far as the records tell.
bool queuedEarlier(const KCSendQueueStore::StoredPost& a, const KCSendQueueStore::StoredPost& b) {
    // Both posts need a record here, since it is dereferenced without a test.
    const auto& sa = *a.post->postState();
    const auto& sb = *b.post->postState();
    if (sa.timestamp() != sb.timestamp()) {
        return sa.timestamp() < sb.timestamp();
    }
    // The send time is text, so it is compared as a number: as strings, "999" would sort after
    // "1000". Text without a number reads as 0.
    return std::strtod(sa.sendTime().c_str(), nullptr) < std::strtod(sb.sendTime().c_str(), nullptr);
}

} // namespace

fs::path KCSendQueueStore::memberFolder() {
    // Appending to an empty path would give the relative path "MainSendQueue", which is not empty,
    // and posts would land in the working directory.
    const fs::path userFolder = KCMainUser::sharedInstance()->userDocumentPath();
    return userFolder.empty() ? fs::path() : userFolder / kDirectoryName;
}

KCSendQueueStore::KCSendQueueStore(FolderProvider folder) : folder_(std::move(folder)) {}

fs::path KCSendQueueStore::folder() const {
    return folder_ ? folder_() : fs::path();
}

// value_or evaluates its argument even when the operation id is present, so the post needs a
// record in either case.
std::string KCSendQueueStore::postId(const KCBasePost& post) {
    // Posts bound to a GET have no operation id; their record's id stands in.
    return post.uniqueId().value_or(post.postState()->uniqueID());
}

fs::path KCSendQueueStore::fileOf(const fs::path& folder, std::string_view id, Slot slot) const {
    return folder / (std::string(id) + "." + std::string(extensionOf(slot)));
}

base::Result<void> KCSendQueueStore::write(const KCBasePost& post, Slot slot) {
    sequence_.check();
    if (post.postState()->isMultiPhotosPost()) {
        return {};
    }
    const fs::path folder = this->folder();
    if (folder.empty()) {
        return {};
    }
    if (auto made = base::FileManager::createDirectories(folder); !made) {
        base::log(base::LogLevel::Error, "send queue: cannot make " + folder.string());
        return made;
    }
    const std::string id = postId(post);
    const fs::path file = fileOf(folder, id, slot);
    if (auto written = base::KeyedArchiver::archiveRootObject(post, file); !written) {
        base::log(base::LogLevel::Error, "send queue: cannot write " + file.string());
        return written;
    }
    (void)base::FileManager::remove(fileOf(folder, id, otherSlot(slot)));
    // The outcome of the removal is not reported: the new file is already in place, and a leftover
    // under the other name is handled by the next load.
    return {};
}

void KCSendQueueStore::remove(const KCBasePost& post) {
    sequence_.check();
    const fs::path folder = this->folder();
    if (folder.empty()) {
        return;
    }
    const std::string id = postId(post);
    // The caller does not say which slot the post was in, so both names are tried. A copy under a
    // foreign name is not reached from here; settle deals with that one.
    for (const Slot slot : {Slot::Queued, Slot::InFlight}) {
        (void)base::FileManager::remove(fileOf(folder, id, slot));
    }
}

KCSendQueueStore::Loaded KCSendQueueStore::load() {
    sequence_.check();
    Loaded loaded;
    const fs::path folder = this->folder();
    if (folder.empty()) {
        return loaded;
    }
    std::vector<StoredPost> inFlight;
    std::vector<StoredPost> queued;
    std::error_code error;
    // A folder that cannot be opened, such as one not made yet, skips the loop and gives an empty
    // result. An error further on ends the listing, and the posts read so far are still returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path file = it->path();
        const std::string name = file.filename().string();
        if (base::AtomicFile::isTemporaryName(name)) {
            (void)base::FileManager::remove(file);
            continue;
        }
        const std::string extension = file.extension().string();
        // extension() includes the dot, so the constants need one in front for the comparison.
        const bool wasInFlight = extension == "." + std::string(kInFlightExtension);
        if (!wasInFlight && extension != "." + std::string(kQueuedExtension)) {
            continue; // not ours
        }
        auto post = base::KeyedUnarchiver::unarchiveObjectWithFile<KCBasePost>(file);
        if (!post) {
            base::log(base::LogLevel::Warning, "send queue: dropping unreadable " + name);
            (void)base::FileManager::remove(file);
            ++loaded.dropped;
            continue;
        }
        (wasInFlight ? inFlight : queued)
            .push_back({file, std::move(post), wasInFlight ? Slot::InFlight : Slot::Queued});
    }
    // The groups are sorted apart so that an in-flight post comes before a waiting one even when
    // its timestamp is later.
    std::stable_sort(inFlight.begin(), inFlight.end(), queuedEarlier);
    std::stable_sort(queued.begin(), queued.end(), queuedEarlier);

    // One file per post: a second one comes from a kill between writing one name and removing the other (the
    // in-flight copy stands), or is a copy under a foreign name (the file under the post's own name stands,
    // whatever order the folder lists them in).
    std::map<std::string, size_t> kept;
    for (auto* group : {&inFlight, &queued}) {
        for (StoredPost& stored : *group) {
            const std::string id = postId(*stored.post);
            // The index stored is the place the post is about to take. With "7.currentTemp" and
            // "7.SingleSend", the first maps 7 to its index and the second fails to insert; their
            // slots differ, so the queued file is deleted.
            const auto [at, first] = kept.emplace(id, loaded.posts.size());
            if (first) {
                loaded.posts.push_back(std::move(stored));
                continue;
            }
            StoredPost& earlier = loaded.posts[at->second];
            // If "copy.SingleSend" holds post 7 and is met before "7.SingleSend", the later file
            // wins: the copy is deleted and the entry replaced where it stands, which keeps the
            // order of the list.
            const bool ownNameLater =
                earlier.slot == stored.slot && earlier.file.stem() != id && stored.file.stem() == id;
            (void)base::FileManager::remove(ownNameLater ? earlier.file : stored.file);
            if (ownNameLater) {
                earlier = std::move(stored);
            }
        }
    }
    return loaded;
}

void KCSendQueueStore::settle(const StoredPost& stored, bool taken) {
    sequence_.check();
    if (!stored.post || stored.file.stem().string() == postId(*stored.post)) {
        return;
    }
    // The new file must exist before the old one goes: post 7 from "copy.SingleSend" is first
    // written to "7.SingleSend".
    if (taken && !write(*stored.post, stored.slot)) {
        return; // the old file stays until a write goes through
    }
    (void)base::FileManager::remove(stored.file);
}
