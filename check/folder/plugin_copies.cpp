#include "check/folder/plugin_copies.h"

#include "check/folder/folder_listing.h"
#include "check/platform/ansi_path.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/program/program_file.h"
#include "check/program/version_resource.h"

namespace check {
namespace {

constexpr const wchar_t* kPluginName = L"Vasperine.asi";

// Where loaders look for .asi files, relative to the game's folder, in the
// order the copies are listed, and whether the folder's loaders look there.
struct PluginFolder {
    const wchar_t* subfolder;
    bool CopyReach::*looked_in;  // nullptr: the game's own folder, where every loader looks
};

constexpr PluginFolder kPluginFolders[] = {
    {L"", nullptr},
    {L"plugins\\", &CopyReach::plugins},
    {L"scripts\\", &CopyReach::scripts},
};

bool looked_in(const CopyReach& reach, const PluginFolder& place) {
    return !reach.any_loader || place.looked_in == nullptr || reach.*place.looked_in;
}

// What keeps the loaders from loading an undamaged copy, if anything: one
// reason at most, its folder first.
std::wstring unreached_text(const CopyReach& reach, const PluginFolder& place, const std::wstring& name) {
    if (!looked_in(reach, place)) {
        return std::wstring(L"; no loader here looks in ") + place.subfolder +
               L", so move it beside the game";
    }
    if (!fits_code_page(name, reach.code_page)) {
        return std::wstring(
                   L"; its name has characters outside the system's ANSI code page, which loaders "
                   L"that read ANSI names cannot load: rename it ") +
               kPluginName;
    }
    return {};
}

// The faults of a file that is no 32-bit x86 DLL as the platform maps it;
// others, such as a file that another program holds or one replaced while
// it was read, say nothing of it.
bool is_damage(FileFault fault) {
    return fault != FileFault::cannot_open && fault != FileFault::path_too_long &&
           fault != FileFault::changed;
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
    ProgramFile module;
    return check_copy(module, path, name);
}

CopyCheck check_copy(ProgramFile& module, const std::wstring& path, std::wstring_view name) {
    const bool named = same_name(name, kPluginName);
    const OpenOutcome outcome = module.open(path, true);
    if (outcome.fault == FileFault::none) {
        const VersionFacts facts = version_of(module.mapping());
        return {named || same_name(facts.original_filename, kPluginName), false, version_text(facts)};
    }
    if (named) {
        const bool damaged = is_damage(outcome.fault);
        return {true, damaged,
                damaged ? L"damaged: not a 32-bit DLL; download it again" : L"version unknown"};
    }
    return {false, false, {}};
}

bool is_plugin_copy(const std::wstring& path, std::wstring_view name) {
    return same_name(name, kPluginName) || check_copy(path, name).is_copy;
}

PluginCopies plugin_copies_in(const std::wstring& folder, const CopyReach& reach) {
    PluginCopies copies{{}, 0};
    for (const PluginFolder& place : kPluginFolders) {
        const wchar_t* subfolder = place.subfolder;
        for (const std::wstring& name : files_in(path_in(folder, subfolder), L".asi")) {
            const std::wstring relative = subfolder + name;
            const CopyCheck copy = check_copy(path_in(folder, relative), name);
            if (!copy.is_copy) {
                continue;
            }
            const std::wstring suffix = copy.damaged ? L"" : unreached_text(reach, place, name);
            copies.lines.push_back(L"  plugin: " + printable(relative) + L", " + copy.state + suffix);
            copies.count += looked_in(reach, place) ? 1U : 0U;
        }
    }
    if (copies.lines.empty()) {
        copies.lines.push_back(L"  plugin: none in this folder, plugins\\ or scripts\\");
    }
    return copies;
}

}  // namespace check
