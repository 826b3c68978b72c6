#pragma once
// The send queue's posts on disk: one keyed archive per post in "MainSendQueue" of the signed-in member's
// folder, written from the moment a post is queued until it is done or removed, so that a crash or a kill
// loses no post. A write goes to a temporary file that is renamed over the post's file: a kill in the middle
// of it leaves the post as it was before. A damaged file reads as no post and is deleted.
//
// Files: "<post id>.SingleSend" for a post that waits, is in flight or failed, and "<post id>.currentTemp"
// for the post that was in flight when the queue was frozen; a post has one file, under one of the two
// names. The post id is the operation's uniqueId, made when the post is first queued and kept in the
// archive. Multi-photo posts are never written: the photo upload manager keeps its own queues.
//
// Not for: ordering, sending or listing posts (KCMainSendQueue does that), or the photo upload queues.
//
// One sequence: the queue's (the main thread). The folder is asked for at every use, so a store made
// while nobody is signed in writes for whoever signs in later.

#include "KCCommon/KCBasePost.h"

#include "platform/base/Status.h"
#include "platform/base/SequenceChecker.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KCSendQueueStore {
public:
    static constexpr std::string_view kDirectoryName = "MainSendQueue";
    static constexpr std::string_view kQueuedExtension = "SingleSend";
    static constexpr std::string_view kInFlightExtension = "currentTemp";

    // Which name a post is kept under.
    enum class Slot { Queued, InFlight };

    struct StoredPost {
        std::filesystem::path file;
        std::shared_ptr<KCBasePost> post;
        Slot slot = Slot::Queued;
    };
    // What a load found: the posts, each once, those that were in flight first, then oldest first.
    struct [[nodiscard]] Loaded {
        std::vector<StoredPost> posts;
        // Files that did not read as a post and were deleted.
        size_t dropped = 0;
    };

    // The folder of the posts; an empty path while there is nobody to keep posts for.
    using FolderProvider = std::function<std::filesystem::path()>;
    // "MainSendQueue" in the signed-in member's folder.
    static std::filesystem::path memberFolder();

    explicit KCSendQueueStore(FolderProvider folder = memberFolder);

    std::filesystem::path folder() const;

    // Writes the post under the slot's name and removes its file under the other name. Nothing is written
    // for a multi-photo post or while there is no folder (both succeed); a failed write is logged and keeps
    // the post's previous file.
    [[nodiscard]] base::Result<void> write(const KCBasePost& post, Slot slot);
    // Removes the post's file under both names.
    void remove(const KCBasePost& post);
    // Every post in the folder. Unreadable files and what a cut write left are deleted; of a post found
    // under both names the in-flight one is kept and the other file deleted.
    Loaded load();
    // After a load: a post the queue took back is kept under its own name from now on; the file of a post the
    // queue already held goes unless it is that post's own file (otherwise the post would come back after it
    // is done).
    void settle(const StoredPost& stored, bool taken);

    // The name of a post's file without its extension.
    static std::string postId(const KCBasePost& post);

private:
    std::filesystem::path fileOf(const std::filesystem::path& folder, std::string_view id, Slot slot) const;

    FolderProvider folder_;
    base::SequenceChecker sequence_;
};
