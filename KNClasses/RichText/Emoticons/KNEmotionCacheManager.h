#pragma once
// Everything about emoticons beyond the text that carries them: the seven built-in sets loaded into the
// tables (KNEmotionMap) when the manager is first used, the emoticons downloaded earlier appended to the
// default set, and the lookups that turn a code as written in a text ("(微笑)", "[al06]", brackets included)
// into its record and picture file.
//
// Pictures are named by the lower-case hex MD5 of the code: built-in ones are GIF resources of the bundle,
// "emoticons/<md5>.gif"; downloaded ones are files "<Documents>/common/<md5>"; pictures fetched one at a time
// for codes outside every set are files "<Documents>/common/bigEmotion/<md5>".
//
// Lookups: any thread (they read the tables under the map's lock and never wait for the network).

#include "KNClasses/RichText/Emoticons/KNEmotion.h"
#include "KNClasses/RichText/Emoticons/KNEmotionDataProcessor.h"
#include "KNClasses/RichText/Emoticons/KNEmotionMap.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNEmotionCacheManager : public std::enable_shared_from_this<KNEmotionCacheManager> {
    struct Token {
        explicit Token() = default;
    };

public:
    // The bundle folder of the built-in pictures.
    static constexpr std::string_view kBundleFolder = "emoticons";

    explicit KNEmotionCacheManager(Token);
    // The one manager, created (with the tables) on first use, never freed.
    static std::shared_ptr<KNEmotionCacheManager> getInstance();
    // Tests: forgets the manager and empties the tables, as a new process would start.
    static void resetForTesting();

    // --- Lookups
    // The record of the code with a path usable as a file path: the bundle picture's full path (empty when
    // the bundle lacks it) or the downloaded file's; else a record of the extra picture when one exists;
    // else nothing. Codes compare exactly.
    static std::optional<KNEmotion> getEmotionWithEscapeCode(std::string_view code);
    // The path of that record; nothing when there is none or it has no picture.
    static std::optional<std::string> getEmotionPathWithEscapeCode(std::string_view code);
    // "<bigEmotion>/<md5>" when that file exists.
    static std::optional<std::string> getExtraEmotionPathWithEscapeCode(std::string_view code);
    // One of the 57 built-in default codes.
    static bool checkDefaultEmotion(std::string_view code);

    // --- Tables
    // A built-in set as the client ships it: its codes joined by ","; empty for a number that is no set.
    static std::string_view builtInTable(int32_t emotionType);
    // The codes of a built-in set in keyboard order.
    static const std::vector<std::string>& builtInCodes(int32_t emotionType);
    // One bundle record per code of the table text, in text order.
    static std::vector<KNEmotion> initLocalEmotionArray(std::string_view table, int32_t emotionType);
    // The records of the persisted downloads (files in the common folder, present or not).
    std::vector<KNEmotion> getCacheDefaultEmotion();

    KNEmotionMap& emotionMap() const { return KNEmotionMap::getInstance(); }
    KNEmotionDataProcessor& emotionDataProcessor() { return emotionDataProcessor_; }
    // Fills the built-in sets of the map.
    void initLocalEmotionsData();
    // The bar that hosts the keyboard calls it after getInstance(); there is nothing left to check.
    void checkEmotion() {}

private:
    KNEmotionDataProcessor emotionDataProcessor_;
};
