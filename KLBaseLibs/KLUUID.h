#pragma once
// Random (version 4) UUID texts in the platform's usual form: 36 characters, upper-case hex and hyphens.

#include <string>

class KLUUID {
public:
    static std::string uuidString();
};
