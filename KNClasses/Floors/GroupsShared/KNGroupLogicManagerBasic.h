#pragma once
// Waiting for the member's position, for the group managers and the group tab. The location cache has one
// delegate, and whoever takes it last hears the answer; so the waiters here never take it: they ask the
// cache and listen to its answer notice, and each answer goes to every waiter queued before it, once. A
// position that does not come within a few seconds counts as a failure.
//
// Main thread only.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KCError;
class KCLocationCache;

// A marked spot of a map: the located place, or a group's place.
struct KNGroupMapAnnotation {
    double latitude = 0;
    double longitude = 0;
    std::string title;
    std::string subTitle;

    static std::shared_ptr<KNGroupMapAnnotation> initWithTitle(std::string title, std::string subTitle, double latitude,
                                                               double longitude) {
        return std::make_shared<KNGroupMapAnnotation>(
            KNGroupMapAnnotation{latitude, longitude, std::move(title), std::move(subTitle)});
    }
};

class KNGroupLocationWait {
public:
    // Waiters still unanswered this long after the first of them asked hear a failure.
    static constexpr double kLimitSeconds = 5;
    // The position in millionths of a degree, or the failure.
    using Answer = std::function<void(const KCLocationCache* location, const KCError* error)>;
    // Queues the answer and asks the location cache; a waiter that waits again from its answer hears the next.
    static void wait(Answer answer);
    static size_t waitingCountForTesting();
};

class KNGroupLogicManagerBasic {
public:
    // The last answer of this manager's waits, in degrees.
    struct UserLocation {
        std::string gateSite;
        double latitude = 0;
        double longitude = 0;
    };
    // {gateSite, latitude, longitude} in degrees and the spot, or nothing twice when no position was had.
    using LocationBlock = std::function<void(const std::optional<base::Value>& location,
                                             const std::shared_ptr<KNGroupMapAnnotation>& annotation)>;

    virtual ~KNGroupLogicManagerBasic() = default;

    void getUserLocation(LocationBlock block);
    const std::optional<UserLocation>& userLocation() const { return userLocation_; }
    void forgetUserLocationForTesting() { userLocation_.reset(); }

private:
    std::optional<UserLocation> userLocation_;
    base::SequenceChecker sequence_;
};
