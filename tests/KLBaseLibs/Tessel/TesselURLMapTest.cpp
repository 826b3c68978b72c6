// The URL map's matcher and the URL action's taking apart and rebuilding of addresses.

#include "KLBaseLibs/Tessel/TesselURLMap.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// A bundle whose one host has a literal template, a template that starts with a parameter and one with two
// parameters.
class TesselURLMapTest : public ::testing::Test {
protected:
    // The plist has to be on disk before the settings object gets the directory's path, which is
    // why settings is an optional filled at the end of the constructor's body and not in the
    // initialiser list.
    TesselURLMapTest() {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the settings are built.
        std::ofstream(dir / "tessel.plist") << R"(<plist version="1.0"><dict>
            <key>URLMap</key><dict><key>web.test</key><dict>
              <key>/news/list</key><dict><key>controllerName</key><string>Literal</string></dict>
              <key>/{kind}/list</key><dict><key>controllerName</key><string>OneParameter</string></dict>
              <key>/{kind}/{id}</key><dict><key>controllerName</key><string>TwoParameters</string></dict>
            </dict></dict></dict></plist>)";
        settings.emplace(dir.path());
    }
    // An empty result means that no template of the host fits. Otherwise the dictionary mixes the
    // entry's own keys, such as controllerName, with what the match adds: the captured segments,
    // firstSection and pathTemplate.
    std::optional<base::Dictionary> match(std::string_view host, std::string_view path) {
        return TesselURLMap::mappingResultWithURLHost(*settings, host, path);
    }

    // Declared before settings, so the directory is made first and removed last.
    testsupport::TempDir dir;
    std::optional<TesselSettings> settings;
};

// Several templates can fit one path, and the one with the fewest parameters wins. "/news/list"
// fits all three of the fixture's templates, with 0, 1 and 2 parameters, and gives "Literal";
// "/blog/list" fits the last two and gives "OneParameter".
TEST_F(TesselURLMapTest, FewestParametersWinAndCaptureThePathsSegments) {
    struct Case {
        std::string path;
        std::optional<std::string> controller;
        // Lists just the keys to look for; other keys in the result do not fail the case.
        base::Dictionary captures;
    };
    // Paths are compared segment by segment and empty segments do not count, so a leading slash is
    // optional and "//blog//7/" is the two segments blog and 7. The number of segments must agree:
    // "/a/b/c" has three and "/" has none, while the templates here have two.
    const std::vector<Case> cases{
        {"/news/list", "Literal", {{"firstSection", base::Value("news")}}},
        // Literal segments compare without letter case; firstSection is the template's own text.
        {"NEWS/List", "Literal", {{"firstSection", base::Value("news")}}},
        {"/blog/list", "OneParameter", {{"kind", base::Value("blog")}}},
        {"//blog//7/", "TwoParameters", {{"kind", base::Value("blog")}, {"id", base::Value("7")}}},
        // A parameter segment matches text that looks like another template's literal.
        {"/news/abc", "TwoParameters", {{"kind", base::Value("news")}, {"id", base::Value("abc")}}},
        {"/a/b/c", std::nullopt, {}},
        {"/", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto result = match("web.test", c.path);
        // Has to be an ASSERT: when a match is missing, the test ends here and the lines below
        // never dereference an empty result.
        ASSERT_EQ(result.has_value(), c.controller.has_value()) << c.path;
        if (!result) {
            continue;
        }
        EXPECT_EQ(result->find("controllerName").asString(), c.controller) << c.path;
        for (const auto& [key, value] : c.captures) {
            EXPECT_EQ(result->find(key), value) << c.path << " " << std::string_view(key);
        }
        EXPECT_TRUE(result->contains("pathTemplate"));
    }
    // A host is found by its exact key only.
    EXPECT_FALSE(match("WEB.test", "/news/list"));
    // An empty host is an ordinary miss, not a wildcard.
    EXPECT_FALSE(match("", "/news/list"));
}

// Text around the braces still makes a parameter of the whole segment, and an entry key replaces it.
TEST_F(TesselURLMapTest, AnEntryKeyReplacesTheCapturedParameter) {
    // Opening the stream truncates the plist that the fixture wrote, so this host now has a single
    // template. A second settings object is built from the new text.
    std::ofstream(dir / "tessel.plist") << R"(<plist version="1.0"><dict>
        <key>URLMap</key><dict><key>web.test</key><dict>
          <key>/photo/x{photoId}y</key><dict><key>photoId</key><string>fixed</string></dict>
        </dict></dict></dict></plist>)";
    const TesselSettings own(dir.path());
    // "123" neither starts with x nor ends with y and still fits the braces' segment. The capture
    // alone would give photoId the value 123; the entry's own photoId turns it into "fixed".
    const auto result = TesselURLMap::mappingResultWithURLHost(own, "web.test", "/photo/123");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->find("photoId"), base::Value("fixed"));
    EXPECT_EQ(result->find("pathTemplate"), base::Value("/photo/x{photoId}y"));
    EXPECT_EQ(result->find("firstSection"), base::Value("photo"));
}

// The scheme is compared without letter case, and a missing scheme counts as not mappable instead
// of being an error.
TEST(TesselURLMapSchemeTest, OnlyWebSchemesAreMapped) {
    EXPECT_TRUE(TesselURLMap::schemeCouldBeMaped("HTTPS"));
    EXPECT_TRUE(TesselURLMap::schemeCouldBeMaped("http"));
    EXPECT_FALSE(TesselURLMap::schemeCouldBeMaped("file"));
    EXPECT_FALSE(TesselURLMap::schemeCouldBeMaped("tes"));
    EXPECT_FALSE(TesselURLMap::schemeCouldBeMaped(std::nullopt));
}

// The application's own bundle: m.kelvor.com is a product host with "/profile/{ownerId}".
class TesselURLActionTest : public ::testing::Test {
protected:
    // The settings are one shared instance, so a common query left by one test would show up in
    // the addresses of the next. It is emptied before and after each test, once the resource path
    // has been set.
    TesselURLActionTest() {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        TesselSettings::shareInstance().additionalQuery().clear();
    }
    ~TesselURLActionTest() override { TesselSettings::shareInstance().additionalQuery().clear(); }
};

TEST_F(TesselURLActionTest, TakesAddressesApart) {
    struct Case {
        std::string url;
        std::string scheme;
        std::optional<std::string> host, path, query;
    };
    const std::vector<Case> cases{
        {"https://web.test/a/b/c?x=1", "https", "web.test", "a/b/c", "x=1"},
        {"http://web.test/", "http", "web.test", std::nullopt, std::nullopt},
        {"http://web.test?x=1", "http", "web.test", std::nullopt, "x=1"},
        {"HTTP://web.test", "HTTP", "web.test", std::nullopt, std::nullopt},
        {"web.test/a", "", std::nullopt, std::nullopt, std::nullopt},
        {"tes://flush", "tes", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const TesselURLAction action(c.url);
        // Taking an address apart leaves its text as given; buildURLString() is what rewrites it.
        EXPECT_EQ(action.urlString(), c.url);
        EXPECT_EQ(action.scheme(), c.scheme) << c.url;
        EXPECT_EQ(action.host(), c.host) << c.url;
        EXPECT_EQ(action.pathString(), c.path) << c.url;
        EXPECT_EQ(action.queryString(), c.query) << c.url;
    }
    // The upper-case scheme is kept as text but does not keep the path from being looked up in the
    // map.
    EXPECT_TRUE(TesselURLAction("HTTP://m.kelvor.com/profile/42").pathParseResult());
}

// The text is cut at "&" first and then at the first "=" of each piece, so "a=b=c" gives a the
// value "b=c", and "flag" without a sign gets an empty value.
TEST_F(TesselURLActionTest, AQueryValueKeepsEverythingAfterItsFirstEquals) {
    const auto query = TesselURLAction::queryDictionaryFromQueryString("a=b=c&flag&&d=%E4%BD%A0&a2=x%ZZ");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->find("a"), base::Value("b=c"));
    EXPECT_EQ(query->find("flag"), base::Value(""));
    EXPECT_EQ(query->find("d"), base::Value("你"));
    // Undecodable values stay as they came.
    EXPECT_EQ(query->find("a2"), base::Value("x%ZZ"));
    // Four entries are a, flag, d and a2: the empty piece between the two "&" adds none.
    EXPECT_EQ(query->size(), 4u);
}

TEST_F(TesselURLActionTest, RebuildingSortsEncodesAndAddsTheCommonQueryOnlyForProductHosts) {
    // Set before any rebuilding. The number 7 is kept as a number and comes out as the text "7" in
    // the address.
    TesselSettings::shareInstance().additionalQuery().set("sid", base::Value("ticket"));
    TesselSettings::shareInstance().additionalQuery().set("appid", base::Value(7));
    struct Case {
        std::string url;
        std::string rebuilt;
    };
    // Keys come out in sorted order, and "-", "_" and "~" are escaped too, so z turns from a-b_c~d
    // into a%2Db%5Fc%7Ed. An address without a path gains a "/", and the file address stays as it
    // was.
    const std::vector<Case> cases{
        // A page parameter named like a common one takes the common value.
        {"http://m.kelvor.com/profile/42?sid=old&z=a-b_c~d",
         "http://m.kelvor.com/profile/42?appid=7&sid=ticket&z=a%2Db%5Fc%7Ed"},
        {"http://pages.kelvor.com/x", "http://pages.kelvor.com/x?appid=7&sid=ticket"},
        {"http://other.test/x?b=2&a=1", "http://other.test/x?a=1&b=2"},
        // Look-alikes of the product's domain get no ticket.
        {"http://evilkelvor.com/x", "http://evilkelvor.com/x"},
        {"http://kelvor.com.evil.test/x", "http://kelvor.com.evil.test/x"},
        {"http://m.kelvor.com.evil.test/x", "http://m.kelvor.com.evil.test/x"},
        {"http://other.test", "http://other.test/"},
        {"file:///tmp/page.html", "file:///tmp/page.html"},
    };
    for (const Case& c : cases) {
        TesselURLAction action(c.url);
        action.buildURLString();
        EXPECT_EQ(action.urlString(), c.rebuilt) << c.url;
    }
}

TEST_F(TesselURLActionTest, ControllerComesFromTheMapEntryOrTheDefaultPage) {
    std::vector<std::string> made;
    // The maker notes the address and returns an empty pointer, so the test counts calls without
    // building a screen.
    TesselURLAction::registerControllerClass("KNTesViewController", [&made](std::shared_ptr<TesselURLAction> action) {
        made.push_back(action->urlString().value_or(""));
        return std::shared_ptr<ui::ViewController>();
    });
    TesselURLAction known("http://m.kelvor.com/profile/42");
    known.buildURLString();
    (void)std::make_shared<TesselURLAction>(known)->controller();
    EXPECT_EQ(made, std::vector<std::string>{"http://m.kelvor.com/profile/42"});
    // Unknown paths, and classes nobody registered, make nothing.
    EXPECT_EQ(TesselURLAction::controllerByURLString("http://m.kelvor.com/nothing/here/at/all"), nullptr);
    EXPECT_EQ(TesselURLAction::controllerByURLString("http://m.kelvor.com/photo/1/2"), nullptr);
    // The maker's own answer is null as well, so the two null results above do not prove that it
    // stayed idle; the unchanged count does.
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(TesselURLActionTest, ChainedSettersStoreThroughTheirSettersAndBuildAnAddress) {
    TesselURLAction action;
    // An empty pointer: the chain is only shown to accept it.
    const auto view = std::shared_ptr<ui::View>();
    // Each apply call returns the action itself, so the chain changes one object and makes no
    // copies.
    TesselURLAction& same = action.applyScheme("http")
                                .applyHost("m.kelvor.com")
                                .applyPathString("profile/42")
                                .applyQureyString("b=2&a=1")
                                .applyParentURLString("http://m.kelvor.com/")
                                .applyAnimated(false)
                                .applyTransition(4)
                                .applySouceRect({1, 2, 3, 4})
                                .applySouceView(view);
    EXPECT_EQ(&same, &action);
    // The path is matched against the map and the query text becomes the dictionary, as their setters do.
    ASSERT_TRUE(action.pathParseResult());
    EXPECT_EQ(action.pathParseResult()->find("pathTemplate").asString().value_or(""), "/profile/{ownerId}");
    ASSERT_TRUE(action.query());
    EXPECT_EQ(action.query()->find("a"), base::Value("1"));
    EXPECT_FALSE(action.animated());
    EXPECT_EQ(action.transition(), 4);
    EXPECT_EQ(action.sourceRect(), gfx::Rect(1, 2, 3, 4));
    EXPECT_EQ(action.parentURLString(), "http://m.kelvor.com/");
    action.buildURLString();
    // The query given as "b=2&a=1" is rebuilt in key order. Nothing is added although this is a
    // product host, because the fixture emptied the common query.
    EXPECT_EQ(action.urlString(), "http://m.kelvor.com/profile/42?a=1&b=2");

    // Text and dictionary follow each other in both directions: a new dictionary replaces the old
    // one whole, so a and b are gone from the text.
    action.applyQuery(base::Dictionary{{"c", base::Value("3")}});
    EXPECT_EQ(action.queryString(), "c=3");
}

} // namespace
