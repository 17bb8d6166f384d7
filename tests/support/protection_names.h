/*
 * Turns a protection value into text through a small table, with a numeric fallback, in the form
 * GoogleTest's name generators need.
 */
#pragma once

// Names for page protections in parameterised tests' names.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace protection_names {

inline std::string of(DWORD protection) {
    struct Name {
        DWORD protection;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {PAGE_NOACCESS, "NOACCESS"},
        {PAGE_READONLY, "READONLY"},
        {PAGE_READWRITE, "READWRITE"},
        {PAGE_EXECUTE_READ, "EXECUTE_READ"},
        {PAGE_EXECUTE_READWRITE, "EXECUTE_READWRITE"},
    };
    for (const Name& name : kNames) {
        if (name.protection == protection) {
            return name.name;
        }
    }
    // Decimal digits and an underscore keep the name valid for GoogleTest: PAGE_READWRITE |
    // PAGE_GUARD, 0x104, matches no row and gives "protection_260".
    return "protection_" + std::to_string(protection);
}

inline std::string param_name(const testing::TestParamInfo<DWORD>& param) {
    return of(param.param);
}

}  // namespace protection_names
