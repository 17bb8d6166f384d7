// A plugin loader of the kind that sits in a game's folder: a DLL that the
// game imports, which on its own process attach loads .asi files. It does
// so as such loaders do: under the loader lock, on the main thread, before
// the game's main runs, by file name, and never unloading what it loaded.
// It loads nothing else. Three builds, three kinds of loader:
// - plain: the .asi files of the current directory, found by the relative
//   pattern .\*.asi through ANSI calls;
// - ASI_LOADER_ALSO_IN_SCRIPTS: those of its scripts\ folder too, by a full
//   path built from its own through ANSI calls;
// - ASI_LOADER_WIDE_SETTINGS: through wide calls only, beside itself, in
//   plugins\, scripts\ and update\ and one folder down inside each, as its
//   settings files say (section GlobalSets, and FileLoader for the folders
//   in place of update\), read in order, the last file holding a key
//   with a number deciding.

#include "asi_loader.h"

#include <windows.h>

namespace {

int g_plugins_loaded = 0;
HMODULE g_module = nullptr;

#ifndef ASI_LOADER_WIDE_SETTINGS

// Loads the *.asi files that `pattern` finds, by their path from the
// pattern's folder, whose part is the first `folder_length` characters.
void load_plugins_by(const char* pattern, int folder_length) {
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
            folder_length + lstrlenA(entry.cFileName) < MAX_PATH &&
            lstrcatA(path, entry.cFileName) != nullptr && LoadLibraryA(path) != nullptr) {
            ++g_plugins_loaded;
        }
    } while (FindNextFileA(search, &entry) != 0);
    FindClose(search);
}

void load_plugins() {
    load_plugins_by(".\\*.asi", 2);
#ifdef ASI_LOADER_ALSO_IN_SCRIPTS
    // The loader's own folder, as the ANSI code page spells it.
    char pattern[MAX_PATH];
    const DWORD length = GetModuleFileNameA(g_module, pattern, MAX_PATH);
    int folder_length = static_cast<int>(length);
    while (folder_length > 0 && pattern[folder_length - 1] != '\\') {
        --folder_length;
    }
    const char* const subfolder = "scripts\\*.asi";
    if (length != 0 && length < MAX_PATH && folder_length + lstrlenA(subfolder) < MAX_PATH) {
        lstrcpyA(pattern + folder_length, subfolder);
        load_plugins_by(pattern, folder_length + 8);
    }
#endif
}

#else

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

#endif

}  // namespace

int asi_loader_plugins_loaded() {
    return g_plugins_loaded;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = module;
        load_plugins();
    }
    return TRUE;
}
