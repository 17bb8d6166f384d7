#pragma once

// A string value under HKEY_CURRENT_USER\<key> set for one test and removed
// when the test ends. Wine reads its DLL settings from such values, so the
// tests give each a DLL or program name that no other test uses.

#include <windows.h>

#include <string>

class ScopedRegistryValue {
public:
    ScopedRegistryValue(const std::wstring& key, const std::wstring& name, const std::wstring& value);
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
