#include "check/folder/loader_kinds.h"

#include <algorithm>

#include "check/platform/file_names.h"

namespace check {
namespace {

// The texts are those that each kind's public source holds as literals and
// that a build of it was seen to keep: a compiler may turn a short literal
// into immediate moves, so no kind is known by one short word alone.
std::vector<LoaderKind> make_kinds() {
    std::vector<LoaderKind> kinds;
    // The most widely used one, with a version resource; 1.4.0's rules.
    kinds.push_back({L"the most widely used loader",
                     {L"Ultimate ASI Loader", L"Ultimate-ASI-Loader-Win32"},
                     {{"globalsets", false},
                      {"loadfromscriptsonly", false},
                      {"loadrecursively", false},
                      {"overloadfromfolder", false},
                      {"dontloadfromdllmain", false},
                      {"scripts\\global.ini", false}},
                     LoaderBase::own_folder,
                     true,
                     {L"plugins\\", L"scripts\\", L"update\\"},
                     true,
                     LoaderNames::asi_any_case,
                     false,
                     false,
                     LoaderSettings::chained_global_sets,
                     {},
                     false,
                     false,
                     false});
    // A small one: the relative pattern .\*.asi only.
    kinds.push_back({L"a small loader of the working folder",
                     {},
                     {{".\\*.asi", true}},
                     LoaderBase::working_folder,
                     true,
                     {},
                     false,
                     LoaderNames::asi_any_case,
                     true,
                     false,
                     LoaderSettings::none,
                     {},
                     false,
                     false,
                     false});
    // Another small one: the working folder, then its plugins\ and
    // scripts\, by full paths from GetCurrentDirectoryA.
    kinds.push_back({L"a small loader of the working folder and its plugins\\ and scripts\\",
                     {},
                     {{"simple asi loader", true},
                      {"\\*.asi", true},
                      {"plugins", true},
                      {"scripts", true},
                      {"failed to load module: %1", true}},
                     LoaderBase::working_folder,
                     true,
                     {L"plugins\\", L"scripts\\"},
                     false,
                     LoaderNames::asi_any_case,
                     true,
                     true,
                     LoaderSettings::none,
                     {},
                     false,
                     false,
                     false});
    // The classic one, standing in for a DLL the game ships: it needs that
    // DLL renamed beside it, and hooks the program's start.
    kinds.push_back({L"a classic loader that hooks the program's start",
                     {},
                     {{"exclusivesets", true},
                      {"[excludes]", true},
                      {"scripts\\global.ini", true},
                      {"globalsets", true},
                      {"loadplugins", true},
                      {"*.asi", true},
                      {"{stem}hooked", true}},
                     LoaderBase::working_folder,
                     true,
                     {L"scripts\\", L"scripts\\{program}\\"},
                     false,
                     LoaderNames::asi_any_case,
                     true,
                     true,
                     LoaderSettings::scripts_and_program,
                     L"hooked.dll",
                     true,
                     true,
                     false});
    // The thread one: 5 s after the start, the working folder's top level,
    // every name holding ".asi" as it is.
    kinds.push_back({L"a loader that loads a few seconds after the start",
                     {},
                     {{"asiloaderextension.asi", true},
                      {"too many functions in dll \"", true},
                      {"failed to load dll \"", true},
                      {"./", true},
                      {".asi", true}},
                     LoaderBase::working_folder,
                     true,
                     {},
                     false,
                     LoaderNames::holding_asi_as_is,
                     true,
                     false,
                     LoaderSettings::none,
                     {},
                     false,
                     false,
                     true});
    // The one of the program's plugins\ only, through wide calls; it joins
    // "plugins\" and "*.asi" at run time.
    kinds.push_back({L"a loader of the program's plugins\\ only",
                     {},
                     {{"asi loader error", false},
                      {"cannot load plugin\n%s", false},
                      {"plugins\\", false},
                      {"*.asi", false},
                      {"cannot get module handle of your exe.", false}},
                     LoaderBase::program_folder,
                     false,
                     {L"plugins\\"},
                     false,
                     LoaderNames::asi_any_case,
                     false,
                     false,
                     LoaderSettings::none,
                     L"hooked.dll",
                     false,
                     false,
                     false});
    return kinds;
}

// Whether every text of `b` lies inside a text of `a`.
bool holds_texts_of(const LoaderKind& a, const LoaderKind& b) {
    return std::all_of(b.texts.begin(), b.texts.end(), [&a](const KindText& inner) {
        return std::any_of(a.texts.begin(), a.texts.end(), [&inner](const KindText& outer) {
            return outer.lower.find(inner.lower) != std::string::npos &&
                   (outer.narrow_only || !inner.narrow_only);
        });
    });
}

// Whether `a` is the more specific of two kinds that both match.
bool more_specific(const LoaderKind& a, const LoaderKind& b) {
    const bool a_holds_b = holds_texts_of(a, b);
    const bool b_holds_a = holds_texts_of(b, a);
    if (a_holds_b != b_holds_a) {
        return a_holds_b;
    }
    return a.texts.size() > b.texts.size();
}

}  // namespace

const std::vector<LoaderKind>& loader_kinds() {
    static const std::vector<LoaderKind> kinds = make_kinds();
    return kinds;
}

std::string kind_text_for(const KindText& text, std::wstring_view name) {
    constexpr std::string_view kStem = "{stem}";
    std::string filled = text.lower;
    const std::size_t at = filled.find(kStem);
    if (at == std::string::npos) {
        return filled;
    }
    if (has_extension(name, L".dll")) {
        name.remove_suffix(4);
    }
    std::string stem;
    for (const wchar_t c : name) {
        // A name beyond ASCII is spelled in no one way in narrow text: such
        // a text is never found.
        stem += c >= 0x80 ? '\x7f' : static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    }
    return filled.replace(at, kStem.size(), stem);
}

const LoaderKind* kind_of(const std::vector<std::wstring>& version_names,
                          const std::vector<std::vector<bool>>& found) {
    const std::vector<LoaderKind>& kinds = loader_kinds();
    for (const LoaderKind& kind : kinds) {
        for (const std::wstring& known : kind.version_names) {
            for (const std::wstring& name : version_names) {
                if (same_name(name, known)) {
                    return &kind;
                }
            }
        }
    }
    const LoaderKind* best = nullptr;
    bool tied = false;
    for (std::size_t k = 0; k < kinds.size() && k < found.size(); ++k) {
        const bool all = !kinds[k].texts.empty() && found[k].size() == kinds[k].texts.size() &&
                         std::all_of(found[k].begin(), found[k].end(), [](bool f) { return f; });
        if (!all) {
            continue;
        }
        if (best == nullptr || more_specific(kinds[k], *best)) {
            best = &kinds[k];
            tied = false;
        } else if (!more_specific(*best, kinds[k])) {
            tied = true;
        }
    }
    // Two kinds that match alike tell nothing of which it is.
    return tied ? nullptr : best;
}

}  // namespace check
