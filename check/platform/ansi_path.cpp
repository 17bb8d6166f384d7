#include "check/platform/ansi_path.h"

#include <windows.h>

namespace check {

bool fits_ansi_code_page(const std::wstring& path) {
    // The conversion to UTF-8 cannot report a default character, and needs
    // none.
    if (GetACP() == CP_UTF8 || path.empty()) {
        return true;
    }
    BOOL used_default = FALSE;
    const int converted =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.data(), static_cast<int>(path.size()), nullptr,
                            0, nullptr, &used_default);
    return converted != 0 && used_default == FALSE;
}

}  // namespace check
