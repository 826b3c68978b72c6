#pragma once
// The list of downloaded emoticons as the server described them: one entry per emoticon whose picture
// finished downloading, kept in the user defaults for the client version that stored it (an upgrade forgets
// the list; the picture files stay). An entry is a dictionary with at least `emotion` (the code) and `icon`
// (the picture's full address), plus whatever else the server sent.
//
// Owned by the emoticon cache manager; main thread, except loadLocalEmotionList(), which the daily refresh
// also calls from its worker before any download runs.

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <string_view>

class KNEmotionDataProcessor {
public:
    // The persisted list read again (empty when there is none); its number of entries.
    int64_t loadLocalEmotionList();
    // The emoticon of that code finished downloading: its entry of downloadEmotionList() joins (or replaces
    // the entry of the same code in) the persisted list, which is stored. Nothing for a code not listed there.
    int checkAndAddEmotion(std::string_view code);
    // Whether a persisted entry has as `icon` the base URL followed directly by the entry's `icon`.
    bool hasExistInLocal(const base::Value& entry, std::string_view baseUrl) const;
    // The index of the first persisted entry with the entry's `emotion`; -1 when none.
    int64_t findEmotionByName(const base::Value& entry) const;

    const base::Array& localEmotionList() const { return localEmotionList_; }
    void setLocalEmotionList(base::Array list) { localEmotionList_ = std::move(list); }
    const base::Array& downloadEmotionList() const { return downloadEmotionList_; }
    void setDownloadEmotionList(base::Array list) { downloadEmotionList_ = std::move(list); }

private:
    base::Array localEmotionList_;
    base::Array downloadEmotionList_;
    base::SequenceChecker sequence_;
};
