#include "check/folder/folder_report.h"

#include "check/folder/plugin_copies.h"
#include "check/platform/ansi_path.h"
#include "check/platform/file_names.h"
#include "check/platform/numbers.h"
#include "check/platform/printable.h"
#include "check/platform/wine_overrides.h"

namespace check {
namespace {

std::wstring without_extension(const std::wstring& name) {
    return name.substr(0, name.find_last_of(L'.'));
}

}  // namespace

const GameFolder& GameFolders::folder_of(const std::wstring& program_path) {
    return folder(folder_part(program_path));
}

const GameFolder& GameFolders::folder(const std::wstring& path) {
    for (const GameFolder& known : folders_) {
        if (same_name(known.path, path)) {
            return known;
        }
    }
    folders_.push_back({path, loaders_in(path)});
    return folders_.back();
}

std::vector<std::wstring> folder_block(const GameFolder& folder) {
    const std::wstring shown_path = folder.path + L"\\";
    std::vector<std::wstring> lines{printable(shown_path)};

    const PluginCopies copies = plugin_copies_in(folder.path);
    lines.insert(lines.end(), copies.lines.begin(), copies.lines.end());

    for (const Loader& loader : folder.loaders) {
        lines.push_back(L"  loader: " + printable(loader.name) + L", which looks for .asi files" +
                        (loader.sixty_four_bit ? L", is a 64-bit DLL that a 32-bit game cannot load" : L""));
    }
    if (folder.loaders.empty()) {
        lines.push_back(L"  loader: none: no DLL here looks for .asi files");
    }

    if (copies.count > 1) {
        lines.push_back(L"  note: " + decimal(static_cast<std::uint32_t>(copies.count)) +
                        L" copies of Vasperine.asi; a loader loads each of them; keep one");
    }
    if (!fits_ansi_code_page(shown_path)) {
        lines.push_back(
            L"  note: this folder's path has characters outside the system's ANSI code page; loaders that "
            L"read "
            L"ANSI paths cannot load plugins from here");
    }
    if (running_under_wine()) {
        for (const Loader& loader : folder.loaders) {
            if (loader.sixty_four_bit || set_native_first(loader.name)) {
                continue;
            }
            const std::wstring shown = printable(loader.name);
            lines.push_back(L"  note: under Wine, " + shown +
                            L" here is used only when set native then builtin; on Steam, add "
                            L"WINEDLLOVERRIDES=\"" +
                            printable(without_extension(loader.name)) +
                            L"=n,b\" %command% to the game's launch options");
        }
    }
    return lines;
}

}  // namespace check
