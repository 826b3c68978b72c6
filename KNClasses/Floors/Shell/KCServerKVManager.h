#pragma once
// The process-wide table of configuration texts keyed by number: the display texts of error codes, the
// items of the navigation extension menus, the pull-to-refresh tips, the page cache's host list and a few
// single texts. It comes from the application's resource "serverkv"; the start-up chain's update step
// announces it with ServerKVUpdateNotification so that screens rebuild what they derived from it.
//
// Making the manager installs its lookup for the lower layers (KLServerKVSource), so that error texts come
// from it; the application makes it at launch.
//
// Creation under a lock; everything else on the main thread (lookups are also safe from other threads).

#include "KCCommon/KCError.h"

#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kServerKVUpdateNotification = "ServerKVUpdateNotification";

class KCServerKVManager;

class KCServerKVManagerDelegate {
public:
    virtual ~KCServerKVManagerDelegate() = default;
    virtual void serverKVManagerDidUpdateSucess(KCServerKVManager&) {}
    // serverKVManager:didUpdateError:; update() reads the bundled table and never calls it.
    virtual void serverKVManager(KCServerKVManager&, const KCError&) {}
};

class KCServerKVManager {
public:
    static constexpr std::string_view kResourceName = "serverkv";
    static constexpr std::string_view kMenuResourceName = "serverkv_menu";

    explicit KCServerKVManager(base::PassKey<KCServerKVManager>);

    // The one manager, made on first use (its table read from the resource, its lookup installed) and never
    // freed.
    static std::shared_ptr<KCServerKVManager> shareManager();
    // Makes this manager the server key-values of the lower layers (again, after another source was put in
    // their place).
    static void installKeyValueSource();

    // Reads the table when there is none yet, posts ServerKVUpdateNotification and tells the delegate of
    // success. Sends no request and never fails.
    void update();
    // The value under the key; nothing without a table or such a key.
    std::optional<std::string> valueForKey(std::string_view key) const;
    // The table from the resource; no table when it is missing or unreadable.
    void readFromDisk();
    // Copies in each entry of the second resource table "serverkv_menu" whose key the table lacks; nothing
    // without a table or that resource. No flow calls it: the menu codes come from "serverkv" alone.
    void checkMenuMsg();
    // Writes the table to path() when there is one.
    void saveToDisk() const;

    // "<common folder>/serverkv".
    const std::filesystem::path& path() const { return path_; }
    std::optional<base::Dictionary> kvDictionary() const;
    void setKvDictionary(std::optional<base::Dictionary> table);
    std::shared_ptr<KCServerKVManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KCServerKVManagerDelegate>& delegate) { delegate_ = delegate; }

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::optional<base::Dictionary> kvDictionary_;
    std::weak_ptr<KCServerKVManagerDelegate> delegate_;
    base::SequenceChecker sequence_;
};
