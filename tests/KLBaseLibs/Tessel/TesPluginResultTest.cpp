// Plug-in answers as the callback scripts a page runs, and queued commands read from their JSON objects.

#include "KLBaseLibs/Tessel/TesPluginResult.h"
#include "KLBaseLibs/Tessel/TesInvokedURLCommand.h"

#include "platform/base/Json.h"

#include <gtest/gtest.h>

namespace {

// A failed read is reported but does not stop the test: the caller gets a null value, and its own
// checks then fail with the JSON text already in the output.
base::Value parsed(const std::string& json) {
    const auto result = base::Json::read(json);
    EXPECT_TRUE(result) << json;
    return std::move(result).value_or(base::Value());
}

TEST(TesPluginResultTest, EncodesStatusMessageAndKeepCallback) {
    // Given a status alone, the result takes that status's text as its message.
    const base::Value ok = parsed(TesPluginResult::resultWithStatus(TesPluginResult::kOK).toJSONString());
    EXPECT_EQ(ok["status"], base::Value(1));
    EXPECT_EQ(ok["message"], base::Value("OK"));
    EXPECT_EQ(ok["keepCallback"], base::Value(false));

    // A result without a message still writes the key, with null, so the script that reads it
    // finds the same three keys.
    TesPluginResult none;
    none.setKeepCallbackAsBool(true);
    const base::Value empty = parsed(none.toJSONString());
    EXPECT_TRUE(empty.contains("message"));
    EXPECT_TRUE(empty["message"].isNull());
    EXPECT_EQ(empty["keepCallback"], base::Value(true));

    const base::Value error =
        parsed(TesPluginResult::resultWithStatusMessageToErrorObject(TesPluginResult::kError, 3).toJSONString());
    // The error code is not sent bare but wrapped in an object, so 3 arrives as {"code":3}.
    EXPECT_EQ(error["message"], base::Value(base::Dictionary{{"code", base::Value(3)}}));
    // 9 is the last status with a text; 10 is past the end and gives none instead of reading
    // beyond the table.
    EXPECT_EQ(TesPluginResult::statusText(9), "Error");
    EXPECT_FALSE(TesPluginResult::statusText(10));
}

TEST(TesPluginResultTest, CallbackScriptsCarryTheIdAsAJsonString) {
    const TesPluginResult ok = TesPluginResult::resultWithStatus(TesPluginResult::kOK);
    const std::string json = ok.toJSONString();
    EXPECT_EQ(ok.toSuccessCallbackString("tes1"), "Tessel.callbackSuccess(\"tes1\"," + json + ");");
    EXPECT_EQ(ok.toErrorCallbackString("tes1"), "Tessel.callbackError(\"tes1\"," + json + ");");
    // An id made to break out of its quotes stays one string.
    EXPECT_EQ(ok.toSuccessCallbackString("x');alert(1);('"),
              "Tessel.callbackSuccess(\"x');alert(1);('\"," + json + ");");
    // A double quote is what could end the JSON string early, so it has to come out with a
    // backslash before it.
    EXPECT_EQ(ok.toSuccessCallbackString("a\"b"), "Tessel.callbackSuccess(\"a\\\"b\"," + json + ");");

    // The third argument names a script function. The result passes through it first, and the
    // callback receives what it returned, held in temp.
    const TesPluginResult cast(TesPluginResult::kOK, base::Value(2), std::string("toNumber"));
    EXPECT_EQ(cast.toSuccessCallbackString("id"),
              "var temp = toNumber(" + cast.toJSONString() + ");\nTessel.callbackSuccess(\"id\",temp);");
}

TEST(TesInvokedURLCommandTest, ReadsTheFourKeysAndIgnoresMistypedOnes) {
    const TesInvokedURLCommand command = TesInvokedURLCommand::commandFromObject(
        parsed(R"({"className":"com.tessel.tes","methodName":"getNetworkStatInfo","arguments":["cb7",1],)"
               R"("options":{"a":"b"},"other":1})"));
    EXPECT_EQ(command.className, "com.tessel.tes");
    EXPECT_EQ(command.methodName, "getNetworkStatInfo");
    // The callback id is not a key of its own: it is the first argument, and it stays in the list,
    // which is why two arguments are counted.
    EXPECT_EQ(command.callbackId(), "cb7");
    EXPECT_EQ(command.arguments.size(), 2u);
    EXPECT_EQ(command.options.find("a"), base::Value("b"));

    // Each mistyped key is treated as absent and does not spoil the rest. With arguments given as
    // an object the list is empty, so there is no first entry to serve as callback id.
    const TesInvokedURLCommand odd =
        TesInvokedURLCommand::commandFromObject(parsed(R"({"className":5,"arguments":{},"options":[]})"));
    EXPECT_FALSE(odd.className);
    EXPECT_FALSE(odd.methodName);
    EXPECT_TRUE(odd.arguments.empty());
    EXPECT_FALSE(odd.callbackId());
}

} // namespace
