#pragma once
// The emoticon tables of the process: one list of records per set (KNEmotion::kType...), each in the order
// the keyboard shows it. The cache manager fills the built-in lists when it is created and appends the
// downloaded emoticons to the default list as their pictures arrive.
//
// A code is looked up in set order (default first, downloaded ones included), so a downloaded code that
// equals a code of another set wins. Lookups go through an index kept beside the lists, not a scan.
//
// Any thread: every operation takes the map's own lock.

#include "KNClasses/Floors/RichText/Emoticons/KNEmotion.h"

#include "platform/base/NoDestructor.h"

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class KNEmotionMap {
public:
    // The one map, never freed.
    static KNEmotionMap& sharedInstance();

    // A copy of a set's records; empty for a number that is no set.
    std::vector<KNEmotion> emotions(int32_t emotionType) const;
    std::vector<KNEmotion> defaultEmotionsArray() const { return emotions(KNEmotion::kTypeDefault); }
    // Replaces a set's records (nothing for a number that is no set).
    void setEmotions(int32_t emotionType, std::vector<KNEmotion> records);
    void appendDefaultEmotion(KNEmotion record);
    // Whether the default set holds a record of exactly that code.
    bool defaultEmotionsContain(std::string_view code) const;

    // The first record of the code in set order; codes compare exactly.
    std::optional<KNEmotion> find(std::string_view code) const;

    // Every set empty again.
    void clear();

private:
    friend class base::NoDestructor<KNEmotionMap>;
    KNEmotionMap() = default;
    // With the lock held for writing.
    void rebuildIndex();

    struct Where {
        int32_t set;
        size_t index;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    mutable std::shared_mutex mutex_;
    std::vector<KNEmotion> sets_[KNEmotion::kTypeCount];
    std::unordered_map<std::string, Where, Hash, std::equal_to<>> index_;
};
