#include "check/platform/own_path.h"

#include <windows.h>

#include <algorithm>

namespace check {

std::wstring own_path(std::size_t first_buffer_length) {
    std::wstring path(std::max<std::size_t>(first_buffer_length, 1), L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that fills the buffer may have been cut short.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace check
