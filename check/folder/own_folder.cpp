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

const FolderListing& own_folder_listing() {
    static const FolderListing listing = list_folder(own_folder());
    return listing;
}

const FolderListing& listing_of(const std::wstring& folder, FolderListing& listed) {
    if (same_name(folder, own_folder())) {
        return own_folder_listing();
    }
    listed = list_folder(folder);
    return listed;
}

std::vector<std::wstring> programs_in(const std::wstring& folder) {
    const std::wstring path = own_path();
    if (!same_name(folder, folder_part(path))) {
        return programs_in(folder, name_part(path));
    }
    std::vector<std::wstring> names = entries_of(own_folder_listing(), L".exe").files;
    const std::wstring_view own_name = name_part(path);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [own_name](const std::wstring& name) { return same_name(name, own_name); }),
                names.end());
    return names;
}

std::vector<std::wstring> programs_in(const std::wstring& folder, std::wstring_view own_name) {
    std::vector<std::wstring> names = files_in(folder, L".exe");
    // remove_if keeps the order of the names that stay, so the list needs no second sort.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [own_name](const std::wstring& name) { return same_name(name, own_name); }),
                names.end());
    return names;
}

}  // namespace check
