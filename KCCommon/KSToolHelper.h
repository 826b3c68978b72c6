#pragma once
// The chat side's helper: the signature of chat media uploads, the reading of upload replies, the size of a
// chat text bubble, the parts of a chat address, photo fitting and the JPEG size limit for uploads, the
// validators of phone numbers, e-mail addresses and passwords, display names, and a few small view helpers.
// It keeps no state; the one instance (sharedInstance) is made on first use and lives until the process ends.
//
// It sits here rather than beside KLUtility because the signature falls back to the signed-in member's secret
// (KCMainUser) and the photo limit follows the network in use.
//
// Any thread, except the view helpers and the text measures, which belong to the main thread.
// Not for: the API request signature (KLUtility::signature), picture work beyond fitting (gfx::ImageOps).

#include "platform/base/Date.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Label;
class View;
} // namespace ui

class KSToolHelper {
public:
    // Values longer than this many UTF-16 units are cut for signing only.
    static constexpr size_t kSignatureCutLength = 50;
    // getPhotoSizeByNet: bytes allowed per network.
    static constexpr uint32_t kPhotoSizeWiFi = 102400;
    static constexpr uint32_t kPhotoSizeMobile = 30720;
    static constexpr uint32_t kPhotoSizeNoNetwork = 20480;

    static const KSToolHelper& sharedInstance();

    KSToolHelper(const KSToolHelper&) = delete;
    KSToolHelper& operator=(const KSToolHelper&) = delete;

    // --- Signatures and replies

    // The "sig" of a chat upload over every entry of info ("key=value", text values longer than 50 UTF-16
    // units cut to 50 for signing; entries sorted by literal comparison; the secret appended; lower-case hex
    // MD5). A value whose cut would split a surrogate pair is signed as " " + value (cut to 50) and that
    // prefixed value is written back into info, so that the request sends what was signed; every such value is
    // written back. Without a secret: the signed-in member's secret key, else the application's. Nothing when
    // a text has no UTF-8 form.
    std::optional<std::string> calculateSigWithInfo(base::Dictionary* info,
                                                    std::optional<std::string_view> sigKey) const;
    // The MD5 of the ready "key=value" parts sorted by literal comparison and joined, followed by the
    // signed-in member's secret key.
    std::optional<std::string> getKV3GSig(const std::vector<std::string>& parts) const;
    // An upload reply read into its object (null when it cannot be read). With bGzip the bytes are inflated
    // first (kept as they came when that gives nothing). A reply that carries "error_code" at its start or
    // "request_args" is parsed once: an array gives its first element. Any other text: an array whole, else
    // a dictionary; when that fails, the bytes read as Mac Roman and their texts mended.
    base::Value dictionaryWithContentsOfData(const std::optional<base::Bytes>& data, bool bGzip) const;
    // A JSON text: the first element of an array text (null for an empty array), else a dictionary; null
    // when it does not parse.
    base::Value stringToDict(std::string_view text) const;
    // Texts of a reply read as Mac Roman turned back into what the server sent (KLUtility's rule: a text
    // whose bytes are no UTF-8 stays as it was).
    base::Dictionary convertAsacIItoUTF8(const base::Dictionary& dictionary) const;
    base::Array convertAsacIItoUTF8Array(base::ArrayView array) const;

    // --- Images

    // (0, 0, w, h) of the bitmap's pixel size, shrunk with its aspect to fit maxSize when a side exceeds it.
    gfx::Rect getReasonableSize(const gfx::ImagePtr& image, int maxSize) const;
    // An upright copy at scale 1, fitted the same way; nullptr without an image.
    gfx::ImagePtr scaleAndRotateImage(const gfx::ImagePtr& image, int maxSize) const;

    using JpegEncoder = std::function<std::optional<base::Bytes>(const gfx::Image& image, double quality)>;
    // The fitted image as JPEG within maxLength bytes: quality 1.0, then lower by 0.1 while the bytes are too
    // many and the quality stays above 0.01 (ten encodings at most). The last encoding is returned even when
    // it is still too long. Nothing without an image or when encoding fails.
    std::optional<base::Bytes> getJPEGDataFromImage(const gfx::ImagePtr& image, uint32_t maxLength, int maxSize) const;
    // The same with another encoder (tests count the encodings).
    std::optional<base::Bytes> getJPEGDataFromImage(const gfx::ImagePtr& image, uint32_t maxLength, int maxSize,
                                                    const JpegEncoder& encoder) const;
    // The upload byte limit of the network in use.
    uint32_t getPhotoSizeByNet() const;

    // --- Text

    // The text size of a chat bubble: emoticon pictures count as two letters, the text is laid out as styled
    // text (line breaks and web addresses recognised) in the system font, and the width grows by 4 points
    // while the layout is more than 4 points taller than the plain text; the width gets 0.2 of the font size
    // on top. Zero for an empty text.
    gfx::Size calculateSize(std::string_view text, int maxWidth, int fontSize) const;
    // Sets up the label when given (text, word wrap, no line limit, system font of the size) and returns the
    // text's size in that font within (maxWidth, 20000). Zero without a text.
    gfx::Size setContentAndCalculateSizeForTextLabel(ui::Label* label, const std::optional<std::string>& content,
                                                     int maxWidth, int fontSize) const;
    // True for no text, null, an empty text, or blanks and line breaks only.
    bool stringIsEmpty(const std::optional<std::string_view>& text) const;
    bool stringIsEmpty(const base::Value& value) const;
    // Every "\u" and four hexadecimal digits turned into that UTF-16 unit, first one first, until one does not
    // read.
    std::string unescapeUnicodeString(std::string_view text) const;
    // user@domain/resource as [user, domain, resource]; without a resource [user, domain]; without "@" the
    // whole text alone (nothing for an empty text).
    std::vector<std::string> splitNameSpace(const std::optional<std::string>& jid) const;
    // First and last name joined by one blank; empty when only blanks would remain.
    std::string combinationUserName(const std::optional<std::string>& firstName,
                                    const std::optional<std::string>& lastName) const;
    // Empty for no name, an empty one or "[未知用户]", else the name.
    std::string localizedUserName(const std::optional<std::string>& name) const;
    std::string formatDate(base::Date date, std::string_view format) const;
    std::string languageCodeForServer(std::string_view ignored) const;
    std::string localeCodeBySoftLanguage() const;
    bool isDefaultUserHeader(const gfx::ImagePtr& image) const;

    // --- Validators

    bool validateEmailWithString(std::string_view text) const;
    bool validatePhoneNumberWithString(std::string_view text) const;
    bool validatePasswordFormatWithString(std::string_view text) const;
    // 11 digits starting 13, 14, 15 or 18, optionally preceded by 86.
    bool isEnoughNumber(std::string_view text) const;
    bool numberIsWithHeader(std::string_view text) const;
    // "(+86)" and the 11 digits; nothing unless isEnoughNumber.
    std::optional<std::string> checkAndTransThePhoneNumber(std::string_view text) const;

    // --- Views and system

    // The "refresh_watermark" skin picture centred at (160, -35) of the view.
    void doFitTableViewNoRefresh(ui::View* view) const;
    // scrollsToTop off for every scroll view below the view.
    void disableScrollsToTopPropertyOnAllSubviewsOf(ui::View* view) const;
    // A navigation bar title in the skin's "navBarTitle" colour and shadow offset, bold 20; nullptr for an
    // empty title.
    std::shared_ptr<ui::Label> navLabelWithTitle(const std::optional<std::string>& title) const;
    // A red frame of width 1 with corners of 3.
    void markTextFieldFocused(ui::View* view) const;
    // Free physical memory in bytes; writes used, free and total to the log.
    uint64_t get_free_memory() const;

private:
    KSToolHelper() = default;
    friend class base::NoDestructor<const KSToolHelper>;
};
