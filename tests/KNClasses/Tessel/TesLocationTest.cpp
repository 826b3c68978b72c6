// The location plug-in from a page of the product host: positions and failures reaching the page's
// geolocation, and compass readings answering one-shot requests and watches.

#include "KNClasses/Tessel/TesLocation.h"

#include "tests/KNClasses/Tessel/TesselPageFixture.h"

#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with the page already loaded and shown. Commands go in through the page's
// script, device events through the static inject calls of the location manager, and the results
// are read back from the script's list.
class TesLocationTest : public testsupport::TesselPageTest {
protected:
    TesLocationTest() {
        // Success and failure callbacks write to the same list, each with its own prefix, so one
        // text shows both which callback ran and in what order.
        host.setPage("/geo", R"(<html><head><title>位置</title><script>
            var seen = [];
            function watch() {
                navigator.geolocation.watchPosition(function (p) { seen.push('at ' + p.coords.latitude); },
                    function (e) { seen.push('error ' + e.code + ' ' + e.message); }, {desiredAccuracy: 50});
            }
            function heading(command, options) {
                Tessel.exec(function (m) { seen.push(command + ' ' + JSON.stringify(m)); },
                            function (m) { seen.push(command + ' failed ' + JSON.stringify(m)); },
                            'com.tessel.geolocation', command, [], options || {});
            }</script></head><body>位置</body></html>)");
        page = KNBaseViewController::make<KNTesViewController>(host.url("/geo"));
        show(page);
        // A non-fatal check, because the fatal ones cannot be used in a constructor.
        EXPECT_TRUE(runUntil([&] { return eval("document.title") == "位置" && !page->webView()->isLoading(); }));
    }
    std::string eval(const std::string& script) {
        return page->webView()->stringByEvaluatingJavaScriptFromString(script);
    }
    // Pending work runs first, so answers on their way are included. The list is then emptied, so
    // each call returns only what came since the last one; calling it just to discard old entries
    // is useful too.
    std::string seen() {
        runUntilIdle();
        const std::string text = eval("seen.join('|')");
        eval("seen = []");
        return text;
    }
    std::shared_ptr<TesLocation> plugin() {
        return std::dynamic_pointer_cast<TesLocation>(page->getPluginInstance("com.tessel.geolocation"));
    }
    // The true heading is always 5 more than the magnetic one, so the two cannot be mistaken for
    // each other in an answer.
    static device::Heading heading(double degrees) {
        device::Heading reading;
        reading.magneticHeading = degrees;
        reading.trueHeading = degrees + 5;
        reading.headingAccuracy = 10;
        reading.timestamp = base::Date(1355200000);
        return reading;
    }

    std::shared_ptr<KNTesViewController> page;
};

TEST_F(TesLocationTest, PositionsAndFailuresReachThePagesGeolocation) {
    eval("watch()");
    // The page's command is only queued by the script; the plug-in hears of it once the pending
    // work has run.
    runUntilIdle();
    ASSERT_TRUE(plugin()->locationStarted());
    // The page asked for 50, yet the manager is set to 10: the page's figure is not handed over as
    // it stands.
    EXPECT_EQ(plugin()->locationManager()->desiredAccuracy(), 10);
    device::Location fix;
    fix.latitude = 39.915;
    fix.longitude = 116.404;
    device::LocationManager::injectLocation(fix);
    EXPECT_EQ(seen(), "at 39.915");
    // Only the beginning is compared, but exactly, spaces included. Coordinates are written with
    // six decimals, and the timestamp is 0 because the fix was given none.
    EXPECT_TRUE(TesLocation::locationJSONRepresentation(fix).starts_with(
        "{ timestamp: 0,             coords: { latitude: 39.915000, longitude: 116.404000, altitude: 0.00,"));

    // A failure the page does not know reaches it as "unknown", quotes and all, and stops the updates.
    device::LocationManager::injectError({5, "can't \"locate\""});
    EXPECT_EQ(seen(), "error 0 can't \"locate\"");
    EXPECT_FALSE(plugin()->locationStarted());

    // Every watch of the page hears these.
    device::LocationManager::setLocationServicesEnabled(false);
    eval("watch()");
    // Only the end is compared, because the first watch is still registered and adds an entry of
    // its own.
    EXPECT_TRUE(seen().ends_with("error 1 Location services is not enabled"));
    // Switched back on so that the next failure can only come from the missing authorization.
    device::LocationManager::setLocationServicesEnabled(true);
    device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Denied);
    eval("watch()");
    EXPECT_TRUE(seen().ends_with("error 2 App is not authorized for Location Services"));
}

TEST_F(TesLocationTest, OneReadingTurnsTheCompassOffUnlessRepeatsAreAsked) {
    eval("heading('getCurrentHeading')");
    runUntilIdle();
    ASSERT_TRUE(plugin()->headingData());
    EXPECT_EQ(plugin()->headingData()->headingStatus, TesHeadingData::kStarting);
    device::LocationManager::injectHeading(heading(90));
    // The time goes from seconds to milliseconds, 1355200000 to 1355200000000. The reading's true
    // heading of 95 is not passed on; the page gets null.
    EXPECT_EQ(seen(), R"(getCurrentHeading {"headingAccuracy":10,"magneticHeading":90,"timestamp":1355200000000,)"
                      R"("trueHeading":null})");
    EXPECT_FALSE(plugin()->headingData()) << "the compass is off again";

    // "repeats", even false, keeps it on; a request while it runs is answered at once.
    eval("heading('getCurrentHeading', {repeats: false})");
    runUntilIdle();
    device::LocationManager::injectHeading(heading(91));
    (void)seen();
    ASSERT_TRUE(plugin()->headingData());
    // No reading is injected after this request, so the 91 in its answer can only be the one kept
    // from before.
    eval("heading('getCurrentHeading')");
    EXPECT_NE(seen().find("\"magneticHeading\":91"), std::string::npos);
}

TEST_F(TesLocationTest, AWatchIsAnsweredUntilAnotherTakesItsPlace) {
    eval("heading('watchHeadingFilter', {filter: 5})");
    runUntilIdle();
    device::LocationManager::injectHeading(heading(10));
    device::LocationManager::injectHeading(heading(20));
    // Read once into a variable, because a second call to seen() would find the list already
    // emptied.
    const std::string both = seen();
    EXPECT_NE(both.find("\"magneticHeading\":10"), std::string::npos);
    EXPECT_NE(both.find("\"magneticHeading\":20"), std::string::npos);
    EXPECT_EQ(plugin()->locationManager()->headingFilter(), 5);

    eval("heading('watchHeadingFilter', {filter: 2})");
    runUntilIdle();
    // This headingFilter is a text that begins with the plug-in's name, unlike the manager's field
    // of the same name, which holds the number 5 above.
    EXPECT_EQ(*plugin()->headingData()->headingFilter, "com.tessel.geolocation2");
    // The new watch has had no reading yet; 20 is the last one the compass gave before the change.
    EXPECT_NE(seen().find("\"magneticHeading\":20"), std::string::npos) << "the first watch's final answer";
}

TEST_F(TesLocationTest, NoCompassOrAFailingOneFailsTheRequests) {
    device::LocationManager::setHeadingAvailable(false);
    eval("heading('getCurrentHeading')");
    // Without a compass the request fails at once with code 20, with no reading or error injected.
    EXPECT_EQ(seen(), R"(getCurrentHeading failed {"code":20})");
    device::LocationManager::setHeadingAvailable(true);
    eval("heading('getCurrentHeading')");
    // The request has to be waiting at the plug-in before the error is injected, or there would be
    // nothing to fail.
    runUntilIdle();
    device::LocationManager::injectError({device::LocationError::kHeadingFailure, "compass"});
    EXPECT_EQ(seen(), R"(getCurrentHeading failed {"code":0})");
    eval("heading('getCurrentHeading')");
    // No second error is injected: the earlier failure is remembered and answers the new request
    // as well.
    EXPECT_EQ(seen(), R"(getCurrentHeading failed {"code":0})") << "until the compass is stopped";
}

} // namespace
