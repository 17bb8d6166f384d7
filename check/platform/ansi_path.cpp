#include "check/platform/ansi_path.h"

#include <windows.h>

namespace check {

unsigned ansi_code_page() {
    return GetACP();
}

bool fits_code_page(const std::wstring& text, unsigned code_page) {
    // The conversion to UTF-8 cannot report a default character, and needs
    // none.
    if (code_page == CP_UTF8 || text.empty()) {
        return true;
    }
    BOOL used_default = FALSE;
    const int converted =
        WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                            nullptr, 0, nullptr, &used_default);
    return converted != 0 && used_default == FALSE;
}

}  // namespace check
