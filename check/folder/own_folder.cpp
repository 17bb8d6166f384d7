#include "check/folder/own_folder.h"

#include <algorithm>

#include "check/platform/folder_listing.h"

namespace check {
std::wstring own_folder() {
    return folder_part(own_path());
}

bool is_program_name(std::wstring_view name) {
    return has_extension(name, L".exe");
}

std::vector<std::wstring> programs_in(const std::wstring& folder) {
    const std::wstring path = own_path();
    return programs_in(folder, name_part(path));
}

std::vector<std::wstring> programs_in(const std::wstring& folder, std::wstring_view own_name) {
    std::vector<std::wstring> names = files_in(folder, L".exe");
    names.erase(std::remove_if(names.begin(), names.end(),
                               [own_name](const std::wstring& name) { return same_name(name, own_name); }),
                names.end());
    return names;
}

}  // namespace check
