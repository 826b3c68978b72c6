// The notices the stand-in lists name what it serves: for each member who signs in, every reply, comment, mention
// and like names a status, photo, blog, album or shared blog that its single fetch answers, and a comment notice
// says what a comment of that object says; the notices with a page name a page of the web host.

#include "tests/server/StandInFixture.h"

#include "server/api/NoticeApi.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

using servertest::StandInFixture;

std::string text(const base::Value& value) {
    return value.isString() ? std::string(*value.asString()) : std::to_string(value.asInt64().value_or(0));
}

// How the client fetches the object of a notice, and the comments of it.
struct Target {
    std::string method;
    std::function<server::FormParams(const base::Value&)> params;
    std::string comments; // empty for a notice without a comment of its own
    std::function<server::FormParams(const base::Value&)> commentParams;
};

const std::map<int64_t, Target>& targets() {
    const auto owner = [](const base::Value& n) { return text(n["owner_id"]); };
    const auto source = [](const base::Value& n) { return text(n["source_id"]); };
    static const std::map<int64_t, Target> table{
        {16,
         {"status/get",
          [=](auto& n) {
              return server::FormParams{{"id", source(n)}, {"uid", owner(n)}};
          },
          "status/getComments",
          [=](auto& n) {
              return server::FormParams{{"id", source(n)}, {"owner_id", owner(n)}};
          }}},
        {17,
         {"blog/get",
          [=](auto& n) {
              return server::FormParams{{"id", source(n)}, {"user_id", owner(n)}};
          },
          "blog/getComments",
          [=](auto& n) {
              return server::FormParams{{"id", source(n)}, {"user_id", owner(n)}};
          }}},
        {18,
         {"photos/get",
          [=](auto& n) {
              return server::FormParams{{"pid", source(n)}, {"uid", owner(n)}};
          },
          "photos/getComments",
          [=](auto& n) {
              return server::FormParams{{"pid", source(n)}, {"uid", owner(n)}};
          }}},
        {170,
         {"photos/get",
          [=](auto& n) {
              return server::FormParams{{"pid", source(n)}, {"uid", owner(n)}};
          },
          "photos/getComments",
          [=](auto& n) {
              return server::FormParams{{"pid", source(n)}, {"uid", owner(n)}};
          }}},
        {100001,
         {"share/get",
          [=](auto& n) {
              return server::FormParams{{"id", source(n)}, {"uid", owner(n)}, {"with_source", "1"}};
          },
          "share/getComments",
          [=](auto& n) {
              return server::FormParams{{"id", source(n)}, {"user_id", owner(n)}};
          }}},
        // Likes: the album as a photo set, the shared blog.
        {300001,
         {"photos/getPhotosWithChildId",
          [=](auto& n) {
              return server::FormParams{{"aid", source(n)}, {"uid", owner(n)}, {"page", "1"}, {"page_size", "9"}};
          },
          "",
          {}}},
        {400001,
         {"share/get",
          [=](auto& n) {
              return server::FormParams{{"id", source(n)}, {"uid", owner(n)}, {"with_source", "1"}};
          },
          "",
          {}}},
        {543,
         {"photos/get",
          [=](auto& n) {
              return server::FormParams{{"pid", text(n["photo_id"])}, {"uid", owner(n)}};
          },
          "",
          {}}},
    };
    return table;
}

class NoticeTargetsTest : public StandInFixture {};

TEST_F(NoticeTargetsTest, EveryNoticeNamesWhatTheStandInServes) {
    for (const uint64_t member : {servertest::kXiaoming, servertest::kLina}) {
        const server::Session session = server.signIn(member);
        // The kinds asked for as the client asks for them (likes under their parent 635).
        const base::Value list =
            json(callAs(session, "news/newsList",
                        {{"page_size", "100"}, {"sub_types", "16,17,18,170,100001,635,543,651,657"}}))["news_list"];
        ASSERT_TRUE(list.isArray());
        std::set<int64_t> checked;
        for (const base::Value& notice : list.asArray()) {
            const int64_t type = notice["type"].asInt64().value_or(0);
            SCOPED_TRACE(base::Json::write(notice));
            if (type == 651 || type == 657 || (type == 543 && member == servertest::kXiaoming)) {
                const std::string url = text(notice["url_3g"]);
                EXPECT_EQ(http.get(url).status, 200) << url;
            }
            const auto found = targets().find(type);
            if (found == targets().end()) {
                continue;
            }
            const Target& target = found->second;
            const base::Value object = json(callAs(session, target.method, target.params(notice)));
            EXPECT_FALSE(object.contains("error_code")) << base::Json::write(object);
            if (!target.comments.empty()) {
                const base::Value comments = json(callAs(session, target.comments, target.commentParams(notice)));
                bool said = false;
                for (const base::Value& comment : comments["comment_list"].asArray()) {
                    // A mention's comment carries the member's id after the name.
                    std::string content = text(comment["content"]);
                    if (const size_t id = content.find("(" + std::to_string(member) + ")"); id != std::string::npos) {
                        content.erase(id, std::to_string(member).size() + 2);
                    }
                    said |= content == text(notice["title"]) && comment["user_id"] == notice["user_id"];
                }
                EXPECT_TRUE(said) << base::Json::write(comments);
            }
            checked.insert(type);
        }
        if (member == servertest::kXiaoming) {
            // Every kind has one for the first member of the world.
            EXPECT_EQ(checked.size(), targets().size());
        }
    }
}

} // namespace
