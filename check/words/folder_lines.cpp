#include "check/words/folder_lines.h"

#include "check/platform/file_names.h"
#include "check/platform/printable.h"
#include "check/words/report_texts.h"
#include "check/words/text_format.h"

namespace check {
namespace {

std::wstring copy_state(const CopyCheck& check) {
    switch (check.condition) {
        case CopyCondition::version_known:
            return fill(texts::kCopyVersion, {{L"major", decimal(check.version[0])},
                                              {L"minor", decimal(check.version[1])},
                                              {L"patch", decimal(check.version[2])}});
        case CopyCondition::damaged:
            return texts::kCopyDamaged;
        case CopyCondition::version_unknown:
            break;
    }
    return texts::kCopyVersionUnknown;
}

// The texts of the remedies of a copy that no loader reaches, as one
// kind of line words them.
struct RemedyTexts {
    const wchar_t* delete_it;
    const wchar_t* move_beside;
    const wchar_t* move_into;  // {folder}
};

constexpr RemedyTexts kSoRemedies{texts::kSoDelete, texts::kSoMoveBeside, texts::kSoMoveInto};
constexpr RemedyTexts kThenRemedies{texts::kThenDelete, texts::kThenMoveBeside, texts::kThenMoveInto};

std::wstring remedy_text(const ToldCopy& copy, const RemedyTexts& words) {
    switch (copy.remedy) {
        case CopyRemedy::delete_it:
            return words.delete_it;
        case CopyRemedy::move_beside:
            return words.move_beside;
        case CopyRemedy::move_into_subfolder:
            return fill(words.move_into, {{L"folder", printable(copy.subfolder)}});
        case CopyRemedy::none:
            break;
    }
    return {};
}

// For a copy below a folder that the platform renames in a path.
std::wstring changed_folder_why(const ToldCopy& copy) {
    const std::wstring& folder = copy.found.changed_folder;
    const bool dot = folder.size() >= 2 && folder[folder.size() - 2] == L'.';
    return fill(texts::kFolderNameChanged, {{L"end", dot ? texts::kTheDot : texts::kTheSpace},
                                            {L"folder", printable(folder)},
                                            {L"remedy", remedy_text(copy, kThenRemedies)}});
}

std::wstring copy_why(const ToldCopy& copy) {
    // A misnamed copy is renamed, unless another copy loads.
    const bool delete_it = copy.remedy == CopyRemedy::delete_it;
    if (copy.hindrance == CopyHindrance::name_outside_code_page) {
        return fill(texts::kNameLost, {{L"remedy", delete_it ? texts::kThenDelete : texts::kThenRename}});
    }
    if (copy.hindrance == CopyHindrance::excluded) {
        return fill(texts::kExcludedBy,
                    {{L"file", printable(copy.by)}, {L"copy", printable(copy.found.name)}});
    }
    if (copy.hindrance == CopyHindrance::name_case) {
        return fill(texts::kSmallLetters, {{L"loader", printable(copy.by)},
                                           {L"remedy", delete_it ? texts::kSoDelete : texts::kSoRename}});
    }
    if (copy.hindrance == CopyHindrance::path_too_long_for_ansi) {
        return texts::kPathLostToAnsi;
    }
    if (copy.hindrance == CopyHindrance::folder_name_changed) {
        return changed_folder_why(copy);
    }
    if (copy.hindrance != CopyHindrance::no_loader_looks_there) {
        return {};
    }
    const std::wstring where = copy.found.folder.empty()
                                   ? std::wstring(texts::kBesideTheGame)
                                   : fill(texts::kInFolder, {{L"folder", printable(copy.found.folder)}});
    return fill(texts::kNoLoaderLooks, {{L"where", where}, {L"remedy", remedy_text(copy, kSoRemedies)}});
}

std::wstring copy_line(const ToldCopy& copy) {
    return fill(texts::kCopyLine, {{L"copy", printable(copy.found.folder + copy.found.name)},
                                   {L"state", copy_state(copy.found.check)},
                                   {L"why", copy_why(copy)}});
}

// Where a loader looks for .asi files, as its line tells it; the folder
// the game is started from, for a loader that looks from there.
std::wstring places_text(const LoaderPlaces& places) {
    const bool working = places.base == LoaderBase::working_folder;
    std::vector<std::wstring> where;
    if (places.beside) {
        where.emplace_back(working ? texts::kWorkingFolder : texts::kHere);
    }
    std::vector<std::wstring> subfolders;
    for (const std::wstring& subfolder : places.subfolders) {
        subfolders.push_back(printable(subfolder));
        where.push_back(fill(texts::kInFolder, {{L"folder", subfolders.back()}}));
    }
    std::wstring text = where.empty() ? std::wstring(texts::kInNoFolder) : L" " + joined(where);
    if (working && !subfolders.empty()) {
        text += texts::kThere;
    }
    if (places.one_down && !subfolders.empty()) {
        text += fill(texts::kOneDown, {{L"folders", joined(subfolders)}});
    }
    return text;
}

std::wstring setting_text(const SettingTold& setting) {
    return printable(fill(texts::kSettingSets,
                          {{L"file", setting.file}, {L"key", setting.key}, {L"value", setting.value}}));
}

// The settings that differ from their defaults, after a loader's places.
std::wstring settings_text(const LoaderPlaces& places) {
    std::wstring text;
    for (const SettingTold& setting : places.settings) {
        text += (text.empty() ? L"; " : L", ") + setting_text(setting);
    }
    return text;
}

std::wstring loader_text(const Loader& loader, const LoaderFacts& facts) {
    if (loader.kind == nullptr) {
        return fill(texts::kUnknownKindLoader, {{L"loader", printable(loader.name)}});
    }
    if (!loader.places.missing_companion.empty() && !loader.sixty_four_bit) {
        return fill(texts::kMissingCompanion, {{L"loader", printable(loader.name)},
                                               {L"companion", printable(loader.places.missing_companion)}});
    }
    if (!loader.places.loads && !facts.loads_for_a_program && !loader.sixty_four_bit) {
        return fill(texts::kLoadsNothing, {{L"loader", printable(loader.name)},
                                           {L"setting", setting_text(loader.places.settings.front())}});
    }
    return fill(
        texts::kFolderLoader,
        {{L"loader", printable(loader.name)},
         {L"places", places_text(facts.places) +
                         (loader.kind->loads_later ? std::wstring(texts::kLoadsLater) : std::wstring())},
         {L"bits", loader.sixty_four_bit ? std::wstring(texts::kSixtyFourBitLoader) : std::wstring()},
         {L"settings", settings_text(loader.places)}});
}

std::wstring loader_line(const Loader& loader, const FolderFacts& facts, std::size_t index) {
    std::wstring steam;
    for (const SteamSetLoader& set : facts.steam_sets) {
        if (set.loader == index) {
            steam = fill(texts::kSteamSets, {{L"stem", printable(without_extension(loader.name))},
                                             {L"modes", printable(set.modes)}});
        }
    }
    return loader_text(loader, facts.loaders[index]) + steam;
}

std::wstring wine_note(const FolderFacts& facts, const WineNoteFacts& note) {
    const std::wstring& name = facts.folder->loaders[note.loader].name;
    const wchar_t* text = note.order == WineLoadOrder::native_only ? texts::kWineNativeOnly
                          : note.order == WineLoadOrder::disabled  ? texts::kWineDisabled
                                                                   : texts::kWineBuiltinFirst;
    std::wstring line =
        fill(text, {{L"name", printable(name)}, {L"stem", printable(without_extension(name))}});
    // Steam's options, read, leave the loader as the note tells; when they
    // set it native only, the note says so itself.
    if (facts.steam.finding == SteamFinding::found &&
        !(note.from_steam && note.order == WineLoadOrder::native_only)) {
        line += fill(texts::kSteamDoesNotSet, {{L"app", printable(facts.steam.app_id)}});
    }
    if (note.names_programs) {
        std::vector<std::wstring> programs;
        for (const std::wstring& program : note.programs) {
            programs.push_back(printable(program));
        }
        line += fill(texts::kForPrograms, {{L"programs", listed(programs)}});
    }
    return line;
}

}  // namespace

std::vector<std::wstring> folder_lines(const FolderFacts& facts) {
    const GameFolder& folder = *facts.folder;
    std::vector<std::wstring> lines{printable(folder.path + L"\\")};
    for (const ToldCopy& copy : facts.copies.copies) {
        lines.push_back(copy_line(copy));
    }
    if (facts.copies.copies.empty()) {
        lines.emplace_back(texts::kNoCopy);
    }
    for (std::size_t i = 0; i < folder.loaders.size() && i < facts.loaders.size(); ++i) {
        lines.push_back(loader_line(folder.loaders[i], facts, i));
    }
    for (std::size_t i = 0; i < folder.loaders.size(); ++i) {
        const Loader& loader = folder.loaders[i];
        const LoaderPlaces& places = i < facts.loaders.size() ? facts.loaders[i].places : loader.places;
        for (const std::wstring& file : places.held_settings) {
            lines.push_back(fill(texts::kHeldSettings,
                                 {{L"loader", printable(loader.name)}, {L"file", printable(file)}}));
        }
    }
    for (const std::wstring& name : folder.held_loaders) {
        lines.push_back(fill(texts::kHeldLoader, {{L"loader", printable(name)}}));
    }
    if (facts.no_loader) {
        lines.emplace_back(texts::kNoLoaderInFolder);
    }
    if (facts.copies.count > 1) {
        lines.push_back(fill(texts::kCopiesNote, {{L"count", decimal_of(facts.copies.count)},
                                                  {L"copy", printable(facts.copies.kept)}}));
    }
    if (facts.path_outside_code_page) {
        lines.emplace_back(texts::kAnsiPathNote);
    }
    for (const WineNoteFacts& note : facts.wine_notes) {
        lines.push_back(wine_note(facts, note));
    }
    if (!facts.wine_notes.empty() && facts.steam.finding == SteamFinding::unreadable) {
        lines.emplace_back(texts::kSteamUnreadable);
    }
    if (!facts.not_running_here.empty()) {
        lines.push_back(fill(texts::kNotRunningHere, {{L"program", printable(facts.not_running_here)}}));
    }
    return lines;
}

std::vector<std::wstring> folder_block(const GameFolder& folder, const FolderPlatform& platform,
                                       const std::vector<LoadedLoader>& loaded) {
    return folder_lines(folder_facts(folder, platform, loaded));
}

}  // namespace check
