#include "registry_value.h"

std::vector<std::uint8_t> utf16_bytes(const std::wstring& text) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.data());
    return {first, first + text.size() * sizeof(wchar_t)};
}

ScopedRegistryValue::ScopedRegistryValue(const std::wstring& key, const std::wstring& name,
                                         const std::wstring& value)
    : ScopedRegistryValue(key, name, REG_SZ, utf16_bytes(value + L'\0')) {}

ScopedRegistryValue::ScopedRegistryValue(const std::wstring& key, const std::wstring& name, DWORD type,
                                         const std::vector<std::uint8_t>& bytes)
    : name_(name) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS) {
        key_ = nullptr;
        return;
    }
    created_ = RegSetValueExW(key_, name_.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size())) ==
               ERROR_SUCCESS;
}

ScopedRegistryValue::~ScopedRegistryValue() {
    if (key_ != nullptr) {
        RegDeleteValueW(key_, name_.c_str());
        RegCloseKey(key_);
    }
}
