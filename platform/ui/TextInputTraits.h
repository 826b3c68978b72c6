#pragma once
// What a text input asks of the keyboard: which keys it shows, what its return key says and when it may be
// pressed, and whether typed text is hidden, capitalised or corrected. Text fields, text views and search
// bars carry one; the keyboard reads it when the input becomes first responder.
//
// Numbers follow the platform's numbering, so values stored by the client keep their meaning.

namespace ui {

enum class KeyboardType : int {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
};

// 2 and 8 name outside search engines and are left out.
enum class ReturnKeyType : int {
    Default = 0,
    Go = 1,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Done = 9,
    EmergencyCall = 10,
};

enum class AutocapitalizationType : int { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class AutocorrectionType : int { Default = 0, No = 1, Yes = 2 };
enum class KeyboardAppearance : int { Default = 0, Alert = 1 };

struct TextInputTraits {
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    // The return key is disabled while the input holds no text.
    bool enablesReturnKeyAutomatically = false;
    // Typed text shows as dots and cannot be copied.
    bool secureTextEntry = false;
    AutocapitalizationType autocapitalizationType = AutocapitalizationType::Sentences;
    AutocorrectionType autocorrectionType = AutocorrectionType::Default;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::Default;

    bool operator==(const TextInputTraits&) const = default;
};

} // namespace ui
