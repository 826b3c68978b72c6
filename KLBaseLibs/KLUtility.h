#pragma once
// The request signature every API call carries as "sig", and the signed form body built around it.
//
// Signing text: one "key=value" part per parameter, each text value cut to `limit` UTF-16 units for signing
// only (never inside a character), the parts sorted by literal UTF-16 comparison of the whole part, joined
// without separators, the secret appended; the signature is its lower-case hex MD5. A value that is not a text
// takes part as its description (a number as its decimal text), the same text that is sent.

#include "platform/base/Date.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KLUtility {
public:
    // Nothing without a secret, or when a value has no UTF-8 form. A limit of 0 or less cuts nothing.
    static std::optional<std::string> signature(const base::Dictionary& params, std::optional<std::string_view> secret,
                                                int limit);
    // Every parameter URL-encoded in the dictionary's order, then "sig"; without a secret the unsigned body.
    static std::optional<std::string> queryStringWithSignature(const base::Dictionary& params,
                                                               std::optional<std::string_view> secret, int limit);

    // The form of a text value that is signed when it is longer than the limit.
    static std::string signingCut(std::string_view value, size_t limit);

    // --- Replies read in the wrong encoding

    // Every text (nested ones too) of a reply that was decoded as Mac Roman, turned back into the bytes the
    // server sent and read as UTF-8. A text whose bytes are no UTF-8 stays as it was decoded; other values are
    // kept.
    static base::Dictionary convertAsacIItoUTF8(const base::Dictionary& dictionary);
    static base::Array convertAsacIItoUTF8Array(base::ArrayView array);

    // --- Platform release: the system version, compared by its dotted numbers

    static bool isHigherIOS5();
    static bool isHigherIOS6();
    static bool isHigherIOS6P1();
    // Whether the dotted version is not lower than the minimum ("6.0.1" against "6.0").
    static bool versionNotLower(std::string_view version, std::string_view minimum);

    // --- Time texts (device time zone)

    // "hh:mm", hours 01 to 12 without the half of the day.
    static std::string getDateFromSeconds(double secondsSince1970);
    // Today as "2014-5-13" and as "5月13日".
    static std::string getCurrentYearMonthAndDayDate();
    static std::string getCurrentMonthAndDayDate();
    // A server time in milliseconds (a number or a numeric text) as "yyyy-MM-dd HH:mm", the milliseconds
    // dropped.
    static std::string getFormatTimeFromServerTime(const base::Value& milliseconds);

    // --- Heads-up messages and alerts (through KLAlertPresenter)

    // A text-only message in the view, 150 points below its centre, for 1.3 s; or at the centre.
    static void showSimpleAlertView(std::string_view text, std::shared_ptr<void> containView);
    static void showSimpleHudInCenter(std::string_view text, std::shared_ptr<void> containView);
    // The alert asking to switch location services on: the text of error 40010 as its title.
    static void showOpenLocationAlertView();

    // --- Local media keys and URL tests

    static constexpr std::string_view kLocalFileKeyPrefix = "local://filekey//file";
    // The prefix and the whole seconds since 2001-01-01: the name of a picture or voice before its upload.
    static std::string getLocalKeyString();
    static bool IsLocalUrl(std::string_view text);
    static bool isHttpUrl(std::string_view text);
    // An object's identity as the client logs and compares it: its address cut to 32 bits; 0 for none.
    static int64_t getInstanceAddress(const void* object);

    // The square of the given side (pixels) from the centre of the picture when the side is smaller than both
    // its width and height, else from its top-left corner.
    static gfx::ImagePtr getCentralSquareImage(const gfx::ImagePtr& image, int length);

    // Appends "<name>AT:<seconds>" to "default.dat" in the documents folder, after a line break (endl) or a
    // space; a debugging trace of start-up timing. Nothing for no name.
    static void statisticFunction(const std::optional<std::string>& functionName, base::Date date, bool endl);
};
