/*
 * Holds one registry key open from constructor to destructor, so the value is deleted through the
 * handle that set it; the key itself stays.
 */
#include "registry_value.h"

ScopedRegistryValue::ScopedRegistryValue(const std::wstring& key, const std::wstring& name,
                                         const std::wstring& value)
    : name_(name) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
        // Null tells the destructor to skip its cleanup.
        key_ = nullptr;
        return;
    }
    // REG_SZ sizes are in bytes and include the terminating null: "ab" gives (2 + 1) * 2 = 6.
    const std::size_t bytes = (value.size() + 1) * sizeof(wchar_t);
    created_ = RegSetValueExW(key_, name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
}

ScopedRegistryValue::~ScopedRegistryValue() {
    if (key_ != nullptr) {
        RegDeleteValueW(key_, name_.c_str());
        RegCloseKey(key_);
    }
}
