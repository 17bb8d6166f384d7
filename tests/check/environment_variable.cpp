/*
 * Saves the variable's previous value before overwriting it, so that the destructor can restore
 * it.
 */
#include "environment_variable.h"

#include <windows.h>

#include <utility>

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::wstring name, const std::wstring& value)
    : name_(std::move(name)) {
    const DWORD length = GetEnvironmentVariableW(name_.c_str(), nullptr, 0);
    if (length != 0) {
        std::wstring previous(length, L'\0');
        // On success the count leaves out the terminator that `length` includes: for "ab", 3
        // shrinks to 2.
        previous.resize(GetEnvironmentVariableW(name_.c_str(), previous.data(), length));
        previous_ = previous;
    }
    SetEnvironmentVariableW(name_.c_str(), value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    // A null value deletes the variable, which was unset before.
    SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr);
}
