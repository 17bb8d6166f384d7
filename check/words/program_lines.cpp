#include "check/words/program_lines.h"

#include "check/platform/error_codes.h"
#include "check/platform/printable.h"
#include "check/words/report_texts.h"
#include "check/words/text_format.h"

namespace check {
namespace {

std::wstring field(const wchar_t* name, const std::wstring& value) {
    return fill(texts::kField, {{L"name", name}, {L"value", value}});
}

std::wstring build_text(const ProgramFacts& program) {
    if (!program.known_build) {
        return texts::kUnknownBuild;
    }
    const hostmem::HostBuild& build = program.build;
    std::wstring text = std::wstring(1, static_cast<wchar_t>(build.host_code)) + L' ' + decimal(build.major) +
                        L'.' + decimal(build.minor);
    if (build.region_code != 0) {
        text += std::wstring(L" ") + static_cast<wchar_t>(build.region_code);
    }
    if (build.revision1 != 0 || build.revision2 != 0) {
        text += L" rev " + decimal(build.revision1) + L'.' + decimal(build.revision2);
    }
    if (build.alt_distribution) {
        text += L" alt";
    }
    if (build.variant_mark != 0) {
        text += std::wstring(L" variant ") + static_cast<wchar_t>(build.variant_mark);
    }
    return text;
}

std::wstring site_text(const ProgramFacts& program, const SiteFacts& site) {
    if (!site.in_image) {
        return fill(texts::kSiteOutside, {{L"site", hex32(site.address)},
                                          {L"base", hex32(program.image_base)},
                                          {L"end", hex32(program.image_end)}});
    }
    return fill(texts::kSiteInImage,
                {{L"site", hex32(site.address)},
                 {L"section", site.section.empty() ? std::wstring(texts::kNoSection) : site.section},
                 {L"bytes", bytes_text(site.bytes, site.width)}});
}

struct FaultText {
    FileFault fault;
    const wchar_t* text;
};

constexpr FaultText kFaultTexts[] = {
    {FileFault::not_a_program, texts::kNotAProgram},
    {FileFault::sixty_four_bit, texts::kSixtyFourBitProgram},
    {FileFault::another_machine, texts::kAnotherMachine},
    {FileFault::past_4gb, texts::kPast4Gb},
    {FileFault::dll, texts::kDllNotProgram},
    {FileFault::folder, texts::kFolderNotProgram},
    {FileFault::path_too_long, texts::kPathTooLong},
    {FileFault::another_file, texts::kAnotherFile},
    {FileFault::changed, texts::kChanged},
};

constexpr const wchar_t* kReachTexts[] = {texts::kImports, texts::kNames, texts::kDoesNotName};

void add_loader_lines(const ProgramFacts& program, const GameFolder& folder,
                      std::vector<std::wstring>& lines) {
    // A folder whose only loaders another program holds has not none.
    if (folder.loaders.empty() && folder.held_loaders.empty()) {
        lines.emplace_back(texts::kNoLoaderHere);
    }
    for (std::size_t i = 0; i < folder.loaders.size() && i < program.reach.size(); ++i) {
        const Loader& loader = folder.loaders[i];
        std::wstring how = kReachTexts[static_cast<int>(program.reach[i])];
        // A program cannot start with a DLL it imports that the platform
        // cannot load into it.
        if (program.reach[i] == LoaderReach::imports && loader.sixty_four_bit) {
            how += texts::kKeepsFromStarting;
        }
        if (i < program.too_late.size() && program.too_late[i]) {
            how += texts::kTooLate;
        }
        if (i < program.own_settings.size()) {
            for (const SettingTold& setting : program.own_settings[i]) {
                how +=
                    fill(texts::kOwnSetting,
                         {{L"setting", printable(fill(texts::kSettingSets, {{L"file", setting.file},
                                                                            {L"key", setting.key},
                                                                            {L"value", setting.value}}))}});
            }
        }
        lines.push_back(fill(texts::kLoaderLine, {{L"loader", printable(loader.name)}, {L"how", how}}));
    }
    for (const std::wstring& name : folder.held_loaders) {
        lines.push_back(fill(texts::kHeldLoader, {{L"loader", printable(name)}}));
    }
    if (program.imported_loader_names) {
        const std::vector<std::wstring>& names = *program.imported_loader_names;
        lines.push_back(fill(texts::kImportedLoaderNames,
                             {{L"names", names.empty() ? std::wstring(texts::kNone) : listed(names)}}));
    }
}

}  // namespace

std::wstring fault_text(const OpenOutcome& outcome) {
    if (outcome.fault == FileFault::cannot_open) {
        return fill(texts::kCannotOpen, {{L"message", platform_message(outcome.error_code)}});
    }
    for (const FaultText& known : kFaultTexts) {
        if (known.fault == outcome.fault) {
            return known.text;
        }
    }
    return texts::kNotAProgram;
}

std::vector<std::wstring> program_lines(const ProgramFacts& program, const GameFolder* folder) {
    if (!program.checked()) {
        return {field(texts::kErrorField, fault_text(program.outcome))};
    }
    std::vector<std::wstring> lines{
        field(texts::kBuildField,
              fill(texts::kEntryKey, {{L"build", build_text(program)}, {L"key", hex32(program.entry_key)}}))};
    for (const SiteFacts& site : program.sites) {
        lines.push_back(field(texts::kSiteField, site_text(program, site)));
    }
    lines.push_back(
        field(texts::kVerdictField, program.patched ? texts::kVerdictPatched : texts::kVerdictLeftAlone));
    if (folder != nullptr && program.in_folder) {
        add_loader_lines(program, *folder, lines);
    }
    if (program.may_load_elsewhere) {
        lines.push_back(
            field(texts::kNoteField, fill(texts::kAslrNote, {{L"base", hex32(program.image_base)}})));
    }
    return lines;
}

}  // namespace check
