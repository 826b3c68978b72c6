#pragma once
// The list model under a home's grids (albums, visitors, newest photos): a page model that tells its
// observers of a start, a reply or a failure only while a member is signed in. A reply that arrives after the
// member signed out is dropped; a refresh's reply replaces the entries, a next page's is added to them.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNPageModel.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <optional>
#include <string>

class KNGridDataSource : public KNPageModel {
public:
    // Adds the entries of one reply; the list was emptied before a refresh's reply.
    virtual void dealResult(const base::Value& reply) = 0;

    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;

protected:
    static bool isSignedIn();
    // A reply value's own text: a number's decimal text; nothing for other kinds.
    static std::optional<std::string> entryText(const base::Value& value);
    // A number's or a text's integer value, as the server writes ids and counts either way.
    static std::optional<int64_t> entryNumber(const base::Value& value);

private:
    base::SequenceChecker sequence_;
};
