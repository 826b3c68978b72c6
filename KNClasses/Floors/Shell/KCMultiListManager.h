#pragma once
// The app list cache: fetches the server's multi-list ("uapp/getMultiList") and keeps the reply, unchanged,
// as the property list "multilist.data" in the signed-in member's folder, where the main menu reads it when
// it builds its app sections. Each successful fetch replaces the file; a failed fetch, or a reply that cannot
// be written, leaves the previous one.
//
// The start-up chain makes a manager per fetch and drops it in the delegate callback; the request keeps
// itself alive while it runs, and its reply is stored even when the manager is gone by then.
//
// Main thread only.

#include "KNClasses/Floors/Shell/KCMultiListRequest.h"

#include "KCCommon/KCError.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <optional>

class KCMultiListManager;

class KCMultiListManagerDelegate {
public:
    virtual ~KCMultiListManagerDelegate() = default;
    virtual void multiListManagerDidUpdateSuccess(KCMultiListManager&) {}
    virtual void multiListManager(KCMultiListManager&, const KCError&) {}
};

class KCMultiListManager : public std::enable_shared_from_this<KCMultiListManager> {
public:
    static constexpr std::string_view kFileName = "multilist.data";

    static std::shared_ptr<KCMultiListManager> create() { return std::make_shared<KCMultiListManager>(); }

    // Fetches and stores, then tells the delegate. `request` is for tests; a new one by default.
    void update(std::shared_ptr<KCMultiListRequest> request = nullptr);

    // "<member's documents>/multilist.data"; empty while nobody is signed in (nothing is then read or written).
    static std::filesystem::path persistPath();
    // Writes atomically; false (and the file unchanged) when the reply is no dictionary or cannot be written.
    static bool saveToDisk(const base::Value& reply);
    // The stored reply, or why not (missing, unreadable, not a dictionary).
    static base::Result<base::Value> readFromDisk();

    std::shared_ptr<KCMultiListManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KCMultiListManagerDelegate>& delegate) { delegate_ = delegate; }

private:
    std::weak_ptr<KCMultiListManagerDelegate> delegate_;
    base::SequenceChecker sequence_;
};
