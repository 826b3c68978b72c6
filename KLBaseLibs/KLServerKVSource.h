#pragma once
// Where the lower layers read the server key-values: texts by numeric key, most of them the display texts of
// error codes ({"msg_cn": ..., "msg": ...}). The table itself (KCServerKVManager) belongs to the application
// shell, above every layer that needs it; the shell installs its lookup here when it makes the table.
//
// Without an installed lookup every key reads as nothing and readers fall back to their built-in texts.
// Thread-safe.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class KLServerKVSource {
public:
    using Lookup = std::function<std::optional<std::string>(std::string_view key)>;

    // Replaces the lookup; nullptr removes it.
    static void install(Lookup lookup);

    // The value under the key.
    static std::optional<std::string> valueForKey(std::string_view key);
    // The display text of an entry that is a JSON object: its "msg_cn" when non-empty, else its "msg" when
    // non-empty; nothing otherwise.
    static std::optional<std::string> messageForKey(std::string_view key);
};
