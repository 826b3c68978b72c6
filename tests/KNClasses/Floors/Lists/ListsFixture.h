#pragma once
// List models and screens against the stand-in server: the API fixture (started server, manual clock, a
// member signed in on both sides) plus a fresh headless application with the client's skins and a key window,
// and an observer that records what a model tells.

#include "KNClasses/Floors/Lists/KNModel.h"

#include "tests/KCCommon/ApiFixture.h"

#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace liststest {

// Records every call of a model, in order: "start", "finish", "fail <code>", "cancel".
class RecordingObserver : public KNModelDelegate {
public:
    void modelDidStartLoad(KNModel&) override { calls.push_back("start"); }
    void modelDidFinishLoad(KNModel&) override { calls.push_back("finish"); }
    void modelDidFailLoadWithError(KNModel&, const KCError& error) override {
        calls.push_back("fail " + std::to_string(error.code()));
    }
    void modelDidCancelLoad(KNModel&) override { calls.push_back("cancel"); }

    std::vector<std::string> calls;
};

// A model of "friends/getFriends" that keeps the reply's friends as rows (their user ids).
class FriendsModel : public KNModel {
public:
    FriendsModel() {
        setMethod("friends/getFriends");
        setPageSize(2);
    }
    void didFinishLoad(const base::Value& reply) override {
        if (currentPageIdx() == 1) {
            resultAry().clear();
        }
        for (const base::Value& entry : reply["friend_list"].asArray()) {
            resultAry().emplace_back(entry["user_id"].asInt64().value_or(0));
        }
        setTotal(static_cast<int32_t>(reply["count"].asInt64().value_or(0)));
        KNModel::didFinishLoad(reply);
    }
};

// The user ids held as rows.
std::vector<int64_t> idsOf(const KNModel::Rows& rows);

class ListsTest : public apitest::ApiFixture {
protected:
    ListsTest();
    ~ListsTest() override;

    // Runs until the observer heard `count` calls in all.
    void waitForCalls(const RecordingObserver& observer, size_t count);
    // The parameters of the last call of the method that reached the server.
    server::FormParams lastParams(const std::string& method);
    void writePicture(const ui::View& view, const std::string& name);
    ui::EventInjector& input() { return input_; }

    std::shared_ptr<ui::Window> window;

private:
    ui::EventInjector input_;
};

} // namespace liststest
