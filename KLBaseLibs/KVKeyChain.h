#pragma once
// The device identifier the servers know this handset by ("uniq_id"), kept in the keychain so that it
// outlives the client's own files. Items hold keyed archives of plain values; a damaged item is dropped and
// made again.

#include "platform/base/Status.h"
#include "platform/base/Keychain.h"
#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KVKeyChain {
public:
    static constexpr std::string_view kUUIDStringKey = "com.kelvor-inc.UUIDString";

    // The stored identifier; without one, a new one is made and stored. Nothing when none can be had.
    static std::optional<std::string> sharedUUIDString();
    // Reads or makes and stores the identifier on a worker, ahead of its first use: making it waits for the
    // disk. sharedUUIDString() waits for it, so the identifier it gives is always the stored one.
    static void readAheadSharedUUIDString();

    // Replaces the item of the key with the archive of the value.
    static base::Result<void> saveData(const base::Value& object, std::string_view key);
    // The value of the item; nothing when there is none. A damaged item is deleted.
    static std::optional<base::Value> dataForKey(std::string_view key);
    static base::Result<void> deleteData(std::string_view key);

    // The keychain to use; nullptr: the process's own (base::Keychain::sharedInstance()).
    static void setKeychain(std::shared_ptr<base::Keychain> keychain);
};
