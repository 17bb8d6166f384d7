/*
 * Asks Windows for the system folder's path and tests whether a folder holds a given file.
 */
#include "check/platform/system_folder.h"

#include <windows.h>

#include "check/platform/file_names.h"

namespace check {

std::wstring system_folder() {
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (length < folder.size()) {
            folder.resize(length);
            return folder;
        }
        // When the buffer is too small, `length` counts the terminator too, so the next pass fits.
        folder.resize(length);
    }
}

bool folder_holds_file(const std::wstring& folder, std::wstring_view name) {
    unsigned long error = 0;
    return !folder.empty() && !name.empty() && path_kind(path_in(folder, name), error) == PathKind::file;
}

}  // namespace check
