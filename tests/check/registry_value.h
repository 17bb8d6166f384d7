#pragma once

// A value under HKEY_CURRENT_USER\<key> set for one test and removed when
// the test ends: a string, or bytes of any type. Wine reads its DLL settings from such values, so the
// tests give each a DLL or program name that no other test uses.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The bytes of `text` as UTF-16, as the registry stores text; a zero
// counts only where `text` holds it.
std::vector<std::uint8_t> utf16_bytes(const std::wstring& text);

class ScopedRegistryValue {
public:
    // A REG_SZ value of `value` and its zero.
    ScopedRegistryValue(const std::wstring& key, const std::wstring& name, const std::wstring& value);
    // A value of `type` holding `bytes` as they are.
    ScopedRegistryValue(const std::wstring& key, const std::wstring& name, DWORD type,
                        const std::vector<std::uint8_t>& bytes);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    // False when the key could not be made or the value not set.
    bool created() const { return created_; }

private:
    HKEY key_ = nullptr;
    std::wstring name_;
    bool created_ = false;
};
