// A plugin loader of the kind that sits in a game's folder: a DLL that the
// game imports, which loads .asi files into the game as the loaders that
// players use do, by file name, never unloading what it loaded. It loads
// nothing else. One build for each kind of loader the check knows, each
// holding the texts by which the check knows the kind it stands for:
// - plain: on its process attach, the .asi files of the working folder,
//   found by the relative pattern .\*.asi through ANSI calls;
// - ASI_LOADER_SIMPLE: on its process attach, through ANSI calls, those of
//   the working folder, then of its plugins\ and scripts\, by full paths
//   built from the working folder's;
// - ASI_LOADER_WIDE_SETTINGS: on its process attach, through wide calls
//   only, beside itself, in plugins\, scripts\ and update\ and one folder
//   down inside each, as its settings files say (section GlobalSets, and
//   FileLoader for the folders in place of update\), read in order, the
//   last file holding a key with a number deciding; with a version
//   resource;
// - ASI_LOADER_CLASSIC: only with its companion <name>hooked.dll beside
//   it, and only when the program starts: it hooks the program's entry
//   point, and there, through ANSI calls, loads those of the working
//   folder, then of scripts\, then of scripts\<program name>\, unless
//   scripts\global.ini or scripts\<program name>\settings.ini says not to,
//   skipping the names that the latter's [excludes] lists;
// - ASI_LOADER_THREAD: ASI_LOADER_DELAY_MS after its process attach (5 s
//   by default), on a thread, every file of the working folder, top level
//   only, whose name holds ".asi" in exact case;
// - ASI_LOADER_PLUGINS_ONLY: on a thread started at its process attach,
//   through wide calls, those of plugins\ in the program's folder only, in
//   name order; it loads its companion <name>hooked.dll when there is one.
// The texts a kind is known by are the ones its sources hold as literals;
// a build keeps those it has no use for in kKindTexts, so that the check
// finds them as it finds them in the real one.

#include "asi_loader.h"

#include <windows.h>

#include <cstdint>

namespace {

int g_plugins_loaded = 0;
HMODULE g_module = nullptr;

#if !defined(ASI_LOADER_WIDE_SETTINGS) && !defined(ASI_LOADER_THREAD) && !defined(ASI_LOADER_PLUGINS_ONLY)

// Loads the files that the ANSI `pattern` finds, each by its path from the
// pattern's folder, whose part is the first `folder_length` characters,
// but those whose names `skipped` gives (when there is one); `failed`
// hears of each that does not load (when there is one).
void load_found(const char* pattern, int folder_length, bool (*skipped)(const char*),
                void (*failed)(const char*)) {
    char path[MAX_PATH];
    lstrcpynA(path, pattern, MAX_PATH);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        path[folder_length] = '\0';
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            (skipped == nullptr || !skipped(entry.cFileName)) &&
            folder_length + lstrlenA(entry.cFileName) < MAX_PATH &&
            lstrcatA(path, entry.cFileName) != nullptr) {
            if (LoadLibraryA(path) != nullptr) {
                ++g_plugins_loaded;
            } else if (failed != nullptr) {
                failed(path);
            }
        }
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
}

#endif

#if !defined(ASI_LOADER_WIDE_SETTINGS) && !defined(ASI_LOADER_CLASSIC) && !defined(ASI_LOADER_THREAD) && \
    !defined(ASI_LOADER_PLUGINS_ONLY)

#ifdef ASI_LOADER_SIMPLE
// The loader shows the failure in a message box; here it goes to the
// debugger, so that no test waits on a box.
void failed_to_load(const char* /*path*/) {
    OutputDebugStringA("Failed to load module: %1");
}
#else
void failed_to_load(const char* /*path*/) {}
#endif

#ifndef ASI_LOADER_SIMPLE

void load_plugins() {
    load_found(".\\*.asi", 2, nullptr, failed_to_load);
}

#else

__attribute__((used)) const char* const kKindTexts[] = {"Simple ASI Loader"};

// Loads the *.asi files of `subfolder` ("" or ending in a backslash) of
// the working folder, by full paths, as the ANSI code page spells them.
void load_plugins_of_working_folder(const char* subfolder) {
    char pattern[MAX_PATH];
    const int length = static_cast<int>(GetCurrentDirectoryA(MAX_PATH, pattern));
    const char* const names = "\\*.asi";
    if (length == 0 || length + lstrlenA(subfolder) + lstrlenA(names) + 1 >= MAX_PATH) {
        return;
    }
    lstrcatA(pattern, "\\");
    lstrcatA(pattern, subfolder);
    const int folder_length = lstrlenA(pattern);
    lstrcatA(pattern, names + 1);
    load_found(pattern, folder_length, nullptr, failed_to_load);
}

void load_plugins() {
    load_plugins_of_working_folder("");
    load_plugins_of_working_folder("plugins\\");
    load_plugins_of_working_folder("scripts\\");
}

#endif

#elif defined(ASI_LOADER_WIDE_SETTINGS)

constexpr int kPathLength = 1024;

// The loader's folder, with its backslash, and its own settings file's
// name, which lies in it.
wchar_t g_folder[kPathLength];
wchar_t g_own_settings[kPathLength];

// A path inside the loader's folder, or "" when it does not fit.
void inside(const wchar_t* relative, wchar_t (&path)[kPathLength]) {
    path[0] = L'\0';
    if (lstrlenW(g_folder) + lstrlenW(relative) < kPathLength) {
        lstrcpyW(path, g_folder);
        lstrcatW(path, relative);
    }
}

// The files it reads its settings from, in order.
const wchar_t* settings_file(int index) {
    static const wchar_t* const kOthers[] = {L"global.ini", L"scripts\\global.ini", L"plugins\\global.ini",
                                             L"update\\global.ini"};
    return index == 0 ? g_own_settings : kOthers[index - 1];
}

constexpr int kSettingsFiles = 5;

// The setting as the loaders read it: each file is given the value that
// the files before it gave, which one whose value gives no number keeps.
int number_setting(const wchar_t* key, int fallback) {
    int value = fallback;
    for (int i = 0; i < kSettingsFiles; ++i) {
        wchar_t path[kPathLength];
        inside(settings_file(i), path);
        value = static_cast<int>(GetPrivateProfileIntW(L"GlobalSets", key, value, path));
    }
    return value;
}

void text_setting(const wchar_t* section, const wchar_t* key, const wchar_t* fallback,
                  wchar_t (&value)[kPathLength]) {
    lstrcpynW(value, fallback, kPathLength);
    for (int i = 0; i < kSettingsFiles; ++i) {
        wchar_t path[kPathLength];
        inside(settings_file(i), path);
        wchar_t text[kPathLength];
        GetPrivateProfileStringW(section, key, L"\n", text, kPathLength, path);
        if (lstrcmpW(text, L"\n") != 0) {
            lstrcpyW(value, text);
        }
    }
}

// Calls `each` with every name of a '|' list, trimmed, its quotes taken off.
template <typename Each>
void each_listed(wchar_t* list, Each each) {
    for (wchar_t* item = list; item != nullptr;) {
        wchar_t* bar = item;
        while (*bar != L'\0' && *bar != L'|') {
            ++bar;
        }
        wchar_t* const next = *bar == L'|' ? bar + 1 : nullptr;
        *bar = L'\0';
        wchar_t name[kPathLength];
        int length = 0;
        for (wchar_t* c = item; *c != L'\0'; ++c) {
            if (*c != L'"' && !((*c == L' ' || *c == L'\t') && length == 0)) {
                name[length++] = *c;
            }
        }
        while (length > 0 && (name[length - 1] == L' ' || name[length - 1] == L'\t')) {
            --length;
        }
        name[length] = L'\0';
        if (length != 0) {
            each(name);
        }
        item = next;
    }
}

void load_file(const wchar_t* path) {
    if (LoadLibraryW(path) != nullptr) {
        ++g_plugins_loaded;
    }
}

// Loads the *.asi files of `folder` (relative, "" or ending in a
// backslash), and with `one_down` those of each folder directly in it.
void load_plugins_in(const wchar_t* folder, bool one_down) {
    wchar_t base[kPathLength];
    inside(folder, base);
    const int base_length = lstrlenW(base);
    if (base_length == 0 || base_length + 2 + MAX_PATH >= kPathLength) {
        return;
    }
    wchar_t path[kPathLength];
    lstrcpyW(path, base);
    lstrcatW(path, one_down ? L"*" : L"*.asi");
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        path[base_length] = L'\0';
        lstrcatW(path, entry.cFileName);
        const bool is_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const int name_length = lstrlenW(entry.cFileName);
        if (!is_folder && name_length > 4 && lstrcmpiW(entry.cFileName + name_length - 4, L".asi") == 0) {
            load_file(path);
        } else if (is_folder && one_down && lstrcmpW(entry.cFileName, L".") != 0 &&
                   lstrcmpW(entry.cFileName, L"..") != 0) {
            wchar_t inner[kPathLength];
            lstrcpyW(inner, folder);
            if (lstrlenW(inner) + name_length + 2 < kPathLength) {
                lstrcatW(inner, entry.cFileName);
                lstrcatW(inner, L"\\");
                load_plugins_in(inner, false);
            }
        }
    } while (FindNextFileW(search, &entry) != 0);
    FindClose(search);
}

void load_plugins() {
    const DWORD length = GetModuleFileNameW(g_module, g_folder, kPathLength);
    if (length == 0 || length >= kPathLength - 4) {
        return;
    }
    lstrcpyW(g_own_settings, g_folder);
    wchar_t* const dot = g_own_settings + length - 4;  // ".dll"
    lstrcpyW(dot, L".ini");
    int folder_length = static_cast<int>(length);
    while (folder_length > 0 && g_folder[folder_length - 1] != L'\\') {
        --folder_length;
    }
    g_folder[folder_length] = L'\0';
    wchar_t own_name[kPathLength];
    lstrcpyW(own_name, g_own_settings + folder_length);
    lstrcpyW(g_own_settings, own_name);

    if (number_setting(L"LoadPlugins", 1) == 0) {
        return;
    }
    const bool one_down = number_setting(L"LoadRecursively", 1) != 0;
    if (number_setting(L"LoadFromScriptsOnly", 0) == 0) {
        load_plugins_in(L"", false);
    }
    load_plugins_in(L"plugins\\", one_down);
    load_plugins_in(L"scripts\\", one_down);
    if (number_setting(L"DontLoadFromDllMain", 1) != 0) {
        wchar_t folders[kPathLength];
        text_setting(L"FileLoader", L"OverloadFromFolder", L"update", folders);
        each_listed(folders, [one_down](const wchar_t* name) {
            wchar_t folder[kPathLength];
            if (lstrlenW(name) + 2 < kPathLength) {
                lstrcpyW(folder, name);
                lstrcatW(folder, L"\\");
                load_plugins_in(folder, one_down);
            }
        });
    }
    wchar_t extra[kPathLength];
    text_setting(L"GlobalSets", L"LoadExtraPlugins", L"modloader\\modloader.asi", extra);
    each_listed(extra, [](const wchar_t* name) {
        wchar_t path[kPathLength];
        inside(name, path);
        if (path[0] != L'\0' && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
            load_file(path);
        }
    });
}

#elif defined(ASI_LOADER_CLASSIC)

// Every build is named asi_loader.dll.
#define ASI_LOADER_STEM "asi_loader"

// The companion: the game's own DLL, renamed, that the loader hands the
// game's calls on to. Without it the loader does nothing at all.
const char* const kCompanion = ASI_LOADER_STEM "hooked.dll";
const char* const kGlobalSettings = "scripts\\global.ini";
const char* const kExcludes = "[excludes]";

// The working folder, with its backslash, or "" when it does not fit.
void working_folder(char (&folder)[MAX_PATH]) {
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    if (length == 0 || length + 2 >= MAX_PATH) {
        folder[0] = '\0';
        return;
    }
    lstrcatA(folder, "\\");
}

// The program's file name without its folder and its last extension.
void program_name(char (&name)[MAX_PATH]) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    name[0] = '\0';
    if (length == 0 || length >= MAX_PATH) {
        return;
    }
    const char* start = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/') {
            start = c + 1;
        }
    }
    lstrcpyA(name, start);
    for (int i = lstrlenA(name) - 1; i >= 0; --i) {
        if (name[i] == '.') {
            name[i] = '\0';
            break;
        }
    }
}

// The names listed under [excludes] in the file at `path`, one a line,
// each ended by a zero, the list by another; read as lines of text, since
// a line there is a name, not a key.
constexpr int kExcludedSize = 4096;
char g_excluded[kExcludedSize];

void read_excluded(const char* path) {
    g_excluded[0] = g_excluded[1] = '\0';
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    char text[kExcludedSize];
    DWORD size = 0;
    const bool read = ReadFile(file, text, kExcludedSize - 1, &size, nullptr) != 0;
    CloseHandle(file);
    if (!read) {
        return;
    }
    text[size] = '\0';
    bool inside = false;
    int out = 0;
    for (char* line = text; *line != '\0';) {
        char* end = line;
        while (*end != '\0' && *end != '\n') {
            ++end;
        }
        char* const next = *end == '\n' ? end + 1 : end;
        while (end > line && (end[-1] == '\r' || end[-1] == ' ' || end[-1] == '\t')) {
            --end;
        }
        while (line < end && (*line == ' ' || *line == '\t')) {
            ++line;
        }
        *end = '\0';
        if (*line == '[') {
            inside = lstrcmpiA(line, kExcludes) == 0;
        } else if (inside && *line != '\0' && *line != ';' && out + lstrlenA(line) + 2 < kExcludedSize) {
            lstrcpyA(g_excluded + out, line);
            out += lstrlenA(line) + 1;
            g_excluded[out] = '\0';
        }
        line = next;
    }
}

bool excluded(const char* name) {
    for (const char* item = g_excluded; *item != '\0'; item += lstrlenA(item) + 1) {
        if (lstrcmpiA(item, name) == 0) {
            return true;
        }
    }
    return false;
}

// Loads the *.asi files of `folder`, a full path ending in a backslash,
// but the excluded ones.
void load_plugins_in(const char* folder) {
    char path[MAX_PATH];
    if (lstrlenA(folder) + 6 >= MAX_PATH) {
        return;
    }
    lstrcpyA(path, folder);
    lstrcatA(path, "*.asi");
    load_found(path, lstrlenA(folder), excluded, nullptr);
}

void load_plugins() {
    char folder[MAX_PATH];
    working_folder(folder);
    char program[MAX_PATH];
    program_name(program);
    if (folder[0] == '\0' || program[0] == '\0' ||
        lstrlenA(folder) + lstrlenA(program) + lstrlenA(kGlobalSettings) + 24 >= MAX_PATH) {
        return;
    }
    char global_settings[MAX_PATH];
    lstrcpyA(global_settings, folder);
    lstrcatA(global_settings, kGlobalSettings);
    char own_folder[MAX_PATH];
    lstrcpyA(own_folder, folder);
    lstrcatA(own_folder, "scripts\\");
    lstrcatA(own_folder, program);
    lstrcatA(own_folder, "\\");
    char own_settings[MAX_PATH];
    lstrcpyA(own_settings, own_folder);
    lstrcatA(own_settings, "settings.ini");

    int load = static_cast<int>(GetPrivateProfileIntA("globalsets", "loadplugins", 1, global_settings));
    const int exclusive =
        static_cast<int>(GetPrivateProfileIntA("exclusivesets", "loadplugins", -1, own_settings));
    if (exclusive != -1) {
        load = exclusive;
    }
    if (load == 0) {
        return;
    }
    read_excluded(own_settings);
    char scripts[MAX_PATH];
    lstrcpyA(scripts, folder);
    lstrcatA(scripts, "scripts\\");
    load_plugins_in(folder);
    load_plugins_in(scripts);
    load_plugins_in(own_folder);
}

// The program's start, hooked: its entry point's first bytes, put back
// before it runs on.
using Entry = int(WINAPI*)();
unsigned char* g_entry = nullptr;
unsigned char g_entry_bytes[5];

void write_entry(const unsigned char* bytes) {
    DWORD old = 0;
    if (VirtualProtect(g_entry, sizeof g_entry_bytes, PAGE_EXECUTE_READWRITE, &old) != 0) {
        for (unsigned i = 0; i < sizeof g_entry_bytes; ++i) {
            g_entry[i] = bytes[i];
        }
        VirtualProtect(g_entry, sizeof g_entry_bytes, old, &old);
        FlushInstructionCache(GetCurrentProcess(), g_entry, sizeof g_entry_bytes);
    }
}

int WINAPI program_starts() {
    write_entry(g_entry_bytes);
    load_plugins();
    return reinterpret_cast<Entry>(g_entry)();
}

// Puts a jump to program_starts at the program's entry point: a program
// that loads the loader after it started never runs it again, and so gets
// no plugin.
void hook_start() {
    auto* const base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    g_entry = base + nt->OptionalHeader.AddressOfEntryPoint;
    unsigned char jump[sizeof g_entry_bytes] = {0xE9};
    const auto distance = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&program_starts) -
                                                     reinterpret_cast<std::uintptr_t>(g_entry + 5));
    for (unsigned i = 0; i < 4; ++i) {
        jump[1 + i] = static_cast<unsigned char>(distance >> (8 * i));
    }
    for (unsigned i = 0; i < sizeof g_entry_bytes; ++i) {
        g_entry_bytes[i] = g_entry[i];
    }
    write_entry(jump);
}

void start() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(g_module, path, MAX_PATH);
    int folder_length = static_cast<int>(length);
    while (folder_length > 0 && path[folder_length - 1] != '\\') {
        --folder_length;
    }
    if (length == 0 || length >= MAX_PATH || folder_length + lstrlenA(kCompanion) >= MAX_PATH) {
        return;
    }
    lstrcpyA(path + folder_length, kCompanion);
    if (LoadLibraryA(path) != nullptr) {
        hook_start();
    }
}

#elif defined(ASI_LOADER_THREAD)

#ifndef ASI_LOADER_DELAY_MS
#define ASI_LOADER_DELAY_MS 5000
#endif

__attribute__((used))
const char* const kKindTexts[] = {"AsiLoaderExtension.asi", "Too many functions in DLL \""};

HANDLE g_thread = nullptr;

// Whether `name` holds ".asi", as it is spelled.
bool holds_asi(const char* name) {
    for (const char* c = name; *c != '\0'; ++c) {
        if (c[0] == '.' && c[1] == 'a' && c[2] == 's' && c[3] == 'i') {
            return true;
        }
    }
    return false;
}

DWORD WINAPI load_later(void* /*context*/) {
    Sleep(ASI_LOADER_DELAY_MS);
    const char* const folder = "./";
    char path[MAX_PATH];
    lstrcpyA(path, folder);
    lstrcatA(path, "*");
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && holds_asi(entry.cFileName) &&
            lstrlenA(folder) + lstrlenA(entry.cFileName) < MAX_PATH) {
            lstrcpyA(path, folder);
            lstrcatA(path, entry.cFileName);
            if (LoadLibraryA(path) != nullptr) {
                ++g_plugins_loaded;
            } else {
                OutputDebugStringA("Failed to load DLL \"");
            }
        }
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
    return 0;
}

void start() {
    g_thread = CreateThread(nullptr, 0, load_later, nullptr, 0, nullptr);
}

#elif defined(ASI_LOADER_PLUGINS_ONLY)

__attribute__((used)) const wchar_t* const kKindTexts[] = {L"ASI LOADER ERROR", L"Cannot load plugin\n%s"};

constexpr int kPathLength = 1024;
constexpr int kMostPlugins = 256;

HANDLE g_thread = nullptr;

DWORD WINAPI load_from_plugins(void* /*context*/) {
    HMODULE program = GetModuleHandleW(nullptr);
    wchar_t path[kPathLength];
    const DWORD length = program == nullptr ? 0 : GetModuleFileNameW(program, path, kPathLength);
    if (length == 0 || length >= kPathLength) {
        OutputDebugStringW(L"Cannot get module handle of your exe.");
        return 0;
    }
    int folder_length = static_cast<int>(length);
    while (folder_length > 0 && path[folder_length - 1] != L'\\') {
        --folder_length;
    }
    // The subfolder and the names, joined here.
    const wchar_t* const subfolder = L"plugins\\";
    const wchar_t* const names = L"*.asi";
    if (folder_length + lstrlenW(subfolder) + MAX_PATH >= kPathLength) {
        return 0;
    }
    path[folder_length] = L'\0';
    lstrcatW(path, subfolder);
    const int plugins_length = lstrlenW(path);
    lstrcatW(path, names);
    static wchar_t found[kMostPlugins][MAX_PATH];
    int count = 0;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(path, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && count < kMostPlugins) {
            lstrcpynW(found[count++], entry.cFileName, MAX_PATH);
        }
    } while (FindNextFileW(search, &entry) != 0);
    FindClose(search);
    // In name order.
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0 && lstrcmpiW(found[j - 1], found[j]) > 0; --j) {
            wchar_t swap[MAX_PATH];
            lstrcpyW(swap, found[j]);
            lstrcpyW(found[j], found[j - 1]);
            lstrcpyW(found[j - 1], swap);
        }
    }
    for (int i = 0; i < count; ++i) {
        path[plugins_length] = L'\0';
        lstrcatW(path, found[i]);
        if (LoadLibraryW(path) != nullptr) {
            ++g_plugins_loaded;
        }
    }
    return 0;
}

void start() {
    wchar_t path[kPathLength];
    const DWORD length = GetModuleFileNameW(g_module, path, kPathLength);
    if (length > 4 && length + 8 < kPathLength) {
        lstrcpyW(path + length - 4, L"hooked.dll");
        LoadLibraryW(path);
    }
    g_thread = CreateThread(nullptr, 0, load_from_plugins, nullptr, 0, nullptr);
}

#endif

#if !defined(ASI_LOADER_CLASSIC) && !defined(ASI_LOADER_THREAD) && !defined(ASI_LOADER_PLUGINS_ONLY)
void start() {
    load_plugins();
}
#endif

}  // namespace

int asi_loader_plugins_loaded() {
#if defined(ASI_LOADER_THREAD) || defined(ASI_LOADER_PLUGINS_ONLY)
    // What the loader's thread loads, once it is done.
    if (g_thread != nullptr) {
        WaitForSingleObject(g_thread, INFINITE);
    }
#endif
    return g_plugins_loaded;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        start();
    }
    return TRUE;
}
