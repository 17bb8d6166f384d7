#include "check/folder/plugin_copies.h"

#include "check/folder/folder_listing.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/program/program_file.h"
#include "check/program/version_resource.h"

namespace check {
namespace {

constexpr const wchar_t* kPluginName = L"Vasperine.asi";

// Where loaders look for .asi files, relative to the game's folder, in the
// order the copies are listed.
constexpr const wchar_t* kPluginFolders[] = {L"", L"plugins\\", L"scripts\\"};

// The faults of a file that is no 32-bit x86 DLL as the platform maps it;
// others, such as a file that another program holds, say nothing of it.
bool is_damage(FileFault fault) {
    return fault != FileFault::cannot_open && fault != FileFault::path_too_long;
}

std::wstring version_text(const VersionFacts& facts) {
    if (!facts.has_file_version) {
        return L"version unknown";
    }
    return L"version " + decimal(facts.file_version[0]) + L'.' + decimal(facts.file_version[1]) + L'.' +
           decimal(facts.file_version[2]);
}

}  // namespace

CopyCheck check_copy(const std::wstring& path, std::wstring_view name) {
    const bool named = same_name(name, kPluginName);
    ProgramFile module;
    const OpenOutcome outcome = module.open(path, true);
    if (outcome.fault == FileFault::none) {
        const VersionFacts facts = version_of(module.mapping());
        return {named || same_name(facts.original_filename, kPluginName), version_text(facts)};
    }
    if (named) {
        return {true, is_damage(outcome.fault) ? L"damaged: not a 32-bit DLL; download it again"
                                               : L"version unknown"};
    }
    return {false, {}};
}

bool is_plugin_copy(const std::wstring& path, std::wstring_view name) {
    return same_name(name, kPluginName) || check_copy(path, name).is_copy;
}

PluginCopies plugin_copies_in(const std::wstring& folder) {
    PluginCopies copies{{}, 0};
    for (const wchar_t* subfolder : kPluginFolders) {
        for (const std::wstring& name : files_in(path_in(folder, subfolder), L".asi")) {
            const std::wstring relative = subfolder + name;
            const CopyCheck copy = check_copy(path_in(folder, relative), name);
            if (!copy.is_copy) {
                continue;
            }
            copies.lines.push_back(L"  plugin: " + printable(relative) + L", " + copy.state);
            ++copies.count;
        }
    }
    if (copies.lines.empty()) {
        copies.lines.push_back(L"  plugin: none in this folder, plugins\\ or scripts\\");
    }
    return copies;
}

}  // namespace check
