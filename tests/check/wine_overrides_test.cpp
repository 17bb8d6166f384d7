// Whether Wine would load a folder's own copy of a DLL: what an overrides
// string or a registry value's bytes say of one DLL, and what this
// process's environment and Wine's registry say together, as the
// platform's reader of them gives them. The registry cases write values for
// a made-up DLL name only, since other tests share this Wine prefix, and
// remove them.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/platform/file_names.h"
#include "check/platform/system_folder.h"
#include "check/platform/wine_settings.h"
#include "check/wine/wine_overrides.h"
#include "tests/check/environment_variable.h"
#include "tests/check/registry_value.h"

namespace {

using check::load_order_in;
using check::wine_load_order;
using Order = check::WineLoadOrder;

constexpr std::optional<Order> kNativeThenBuiltin = Order::native_then_builtin;
constexpr std::optional<Order> kNativeOnly = Order::native_only;
constexpr std::optional<Order> kBuiltinFirst = Order::builtin_first;
constexpr std::optional<Order> kDisabled = Order::disabled;
constexpr std::optional<Order> kNotNamed = std::nullopt;

struct Case {
    const wchar_t* overrides;
    const wchar_t* dll;
    std::optional<Order> expected;
};

TEST(WineOverrides, AnOverridesStringGivesTheLoadOrderOfTheDllItNames) {
    const Case cases[] = {
        {L"dinput8=n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=native,builtin", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8.dll=n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"DInput8.DLL=N,B", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=n,b", L"DINPUT8.DLL", kNativeThenBuiltin},
        {L"dinput8=n,b", L"dinput8", kNativeThenBuiltin},
        {L" dinput8 = n , b ", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=n,,b", L"dinput8.dll", kNativeThenBuiltin},
        // Modes are words between spaces, commas and tabs, each counted by
        // its first letter; the second of the two modes ends the setting.
        {L"dinput8=n b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=native builtin", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=n\tb", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=x,n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=nat,bui", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=Nope,Bad", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=n,b=b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=n,n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=n,b,n", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=nb", L"dinput8.dll", kNativeOnly},
        {L"dinput8=n~b", L"dinput8.dll", kNativeOnly},  // one word
        {L"dinput8=x,n", L"dinput8.dll", kNativeOnly},
        {L"dinput8=n;b", L"dinput8.dll", kNativeOnly},  // "b" alone is no entry
        {L"dinput8=b,b", L"dinput8.dll", kBuiltinFirst},
        {L"dinput8=b,b,n", L"dinput8.dll", kBuiltinFirst},
        {L"dinput8=x", L"dinput8.dll", kDisabled},  // no mode at all
        // Native alone, which leaves Wine's own DLL out.
        {L"dinput8=n", L"dinput8.dll", kNativeOnly},
        {L"dinput8=native", L"dinput8.dll", kNativeOnly},
        {L"dinput8=n,n", L"dinput8.dll", kNativeOnly},
        {L"dinput8=,n", L"dinput8.dll", kNativeOnly},  // the first mode given
        {L"dinput8=b,n", L"dinput8.dll", kBuiltinFirst},
        {L"dinput8=builtin,native", L"dinput8.dll", kBuiltinFirst},
        {L"dinput8=b", L"dinput8.dll", kBuiltinFirst},
        {L"dinput8=", L"dinput8.dll", kDisabled},
        {L"dinput8= , ", L"dinput8.dll", kDisabled},
        {L"mscoree,mshtml=", L"mshtml.dll", kDisabled},
        {L"dinput8=;dinput8=n,b", L"dinput8.dll", kNativeThenBuiltin},
        // Several names share one entry's modes.
        {L"version,winmm,dinput8,dbghelp=n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"version,winmm,dinput8,dbghelp=n,b", L"dbghelp.dll", kNativeThenBuiltin},
        {L"version,winmm,dinput8,dbghelp=n,b", L"version.dll", kNativeThenBuiltin},
        {L"winmm dinput8=n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"winmm\tdinput8=n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"winmm,,dinput8 =n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"winmm~dinput8=n,b", L"dinput8.dll", kNotNamed},
        // Entries, of which only the ones naming the DLL count, the later
        // one over the earlier.
        {L"winmm=n,b;dinput8=b", L"dinput8.dll", kBuiltinFirst},
        {L"winmm=n,b;dinput8=b", L"winmm.dll", kNativeThenBuiltin},
        {L"dinput8=n,b;;d3d9=b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=b;dinput8=n,b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=n,b;winmm,dinput8=b", L"dinput8.dll", kBuiltinFirst},
        // A name after a '*' counts before the bare name, wherever it is.
        {L"*dinput8=n,b;dinput8=b", L"dinput8.dll", kNativeThenBuiltin},
        {L"dinput8=b;*DInput8.dll=n", L"dinput8.dll", kNativeOnly},
        // Strings that do not name it.
        {L"", L"dinput8.dll", kNotNamed},
        {L"mscoree,mshtml=", L"dinput8.dll", kNotNamed},
        {L"dinput8", L"dinput8.dll", kNotNamed},
        {L"xdinput8=n,b", L"dinput8.dll", kNotNamed},
        {L"dinput=n,b", L"dinput8.dll", kNotNamed},
        {L"dinput8x.dll=n,b", L"dinput8.dll", kNotNamed},
        {L"dinput8.dll.dll=n,b", L"dinput8.dll", kNotNamed},
        {L"winmm=n,b", L"dinput8.dll", kNotNamed},
        // A name with a folder is the DLL at that path only, in any case,
        // with or without ".dll", and counts before the bare name.
        {L"c:\\mods\\dinput8.dll=n,b", L"dinput8.dll", kNotNamed},
        {L"c:\\mods\\dinput8=n,b", L"Z:\\games\\example\\dinput8.dll", kNotNamed},
        {L"dinput8=n,b", L"Z:\\games\\example\\dinput8.dll", kNativeThenBuiltin},
        {L"Z:\\games\\example\\dinput8=n,b", L"Z:\\games\\example\\dinput8.dll", kNativeThenBuiltin},
        {L"Z:\\GAMES\\Example\\DINPUT8.DLL=n", L"Z:\\games\\example\\dinput8.dll", kNativeOnly},
        {L"Z:\\games\\example\\dinput8=n,b;dinput8=b", L"Z:\\games\\example\\dinput8.dll",
         kNativeThenBuiltin},
        {L"dinput8=n,b;Z:\\games\\example\\dinput8.dll=b", L"Z:\\games\\example\\dinput8.dll", kBuiltinFirst},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_order_in(c.overrides, c.dll), c.expected)
            << "WINEDLLOVERRIDES=\"" << testing::PrintToString(std::wstring(c.overrides)) << "\" for "
            << testing::PrintToString(std::wstring(c.dll));
    }
}

std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> bytes) {
    bytes.push_back(0);
    return bytes;
}

// A registry value as Wine 8 reads it: into a buffer that holds 68 bytes
// of it, as text whatever its type, to its first zero.
TEST(WineOverrides, ARegistryValueReadsAsWine8ReadsIt) {
    using namespace std::string_literals;
    const std::wstring longest(33, L',');  // with its zero, 68 bytes
    const struct {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
        std::optional<std::wstring> modes;
    } cases[] = {
        {"text", check::kRegistryText, utf16_bytes(L"native,builtin\0"s), L"native,builtin"},
        {"text without its zero", check::kRegistryText, utf16_bytes(L"n,b"), L"n,b"},
        {"expandable text", check::kRegistryExpandableText, utf16_bytes(L"native,builtin\0"s),
         L"native,builtin"},
        {"UTF-16 in a binary value", check::kRegistryBinary, utf16_bytes(L"n,b"), L"n,b"},
        {"texts, to the first zero", check::kRegistryTexts, utf16_bytes(L"native\0builtin\0\0"s), L"native"},
        {"a number, as text", 4, {'n', 0, 0, 0}, L"n"},
        {"empty text", check::kRegistryText, utf16_bytes(L"\0"s), L""},
        {"no bytes", check::kRegistryBinary, {}, L""},
        {"an odd byte left out", check::kRegistryBinary, {'n', 0, ',', 0, 'b'}, L"n,"},
        {"33 characters and the zero", check::kRegistryText, utf16_bytes(longest + L'\0'), longest},
        {"34 characters and the zero", check::kRegistryText, utf16_bytes(longest + L",\0"s), std::nullopt},
        {"68 bytes", check::kRegistryBinary, utf16_bytes(longest + L','), longest + L','},
        {"69 bytes", check::kRegistryBinary, with_byte(utf16_bytes(longest + L',')), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check::modes_in_value({c.type, c.bytes}), c.modes) << c.what;
    }
}

TEST(WineOverrides, TheTestsRunUnderWine) {
    EXPECT_TRUE(check::running_under_wine());
}

constexpr const wchar_t* kOverridesKey = L"Software\\Wine\\DllOverrides";
// One program's own settings, for a made-up program.
constexpr const wchar_t* kProgram = L"vasperinetestgame.exe";
constexpr const wchar_t* kProgramKey = L"Software\\Wine\\AppDefaults\\vasperinetestgame.exe\\DllOverrides";

void remove_registry_override(const wchar_t* key_path, const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// A value under HKCU\<key_path>, the key for every program unless named.
class RegistryOverride : public ScopedRegistryValue {
public:
    RegistryOverride(const wchar_t* name, const std::wstring& modes, const wchar_t* key_path = kOverridesKey)
        : ScopedRegistryValue(key_path, name, modes) {}
};

// A DLL name that nothing real has, so that no other test sharing the
// prefix sees these settings, and the same DLL by its full path.
const std::wstring kMadeUpDll = L"vasperinetestloader.dll";
const std::wstring kMadeUpDllPath = L"Z:\\games\\example\\vasperinetestloader.dll";

// Each test sets the environment itself (the tests' own WINEDLLOVERRIDES
// names other DLLs) and starts without the registry values that the tests
// write, should a run that ended early have left one.
class WineOverridesOfThisProcess : public testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* key : {kOverridesKey, kProgramKey}) {
            for (const wchar_t* name :
                 {L"vasperinetestloader", L"*vasperinetestloader", L"vasperinetestloader2",
                  L"Z:\\games\\example\\vasperinetestloader"}) {
                remove_registry_override(key, name);
            }
        }
    }

    ScopedEnvironmentVariable overrides_{L"WINEDLLOVERRIDES", L"mscoree,mshtml="};
};

TEST_F(WineOverridesOfThisProcess, TheEnvironmentGivesTheLoadOrder) {
    // Settings for many DLLs make a long value: it is read whole.
    std::wstring many;
    for (int i = 0; i < 40; ++i) {
        many += L"vasperineother" + std::to_wstring(i) + L"=b;";
    }
    ASSERT_GT(many.size(), 255U);
    const struct {
        std::wstring overrides;
        Order order;
    } cases[] = {
        {L"winmm=b;vasperinetestloader=n,b", Order::native_then_builtin},
        {L"VasperineTestLoader.dll=b,n", Order::builtin_first},
        {L"vasperinetestloader=n", Order::native_only},
        {many + L"vasperinetestloader=n,b", Order::native_then_builtin},
    };
    for (const auto& c : cases) {
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", c.overrides);
        EXPECT_EQ(wine_load_order(kMadeUpDll, L""), c.order) << testing::PrintToString(c.overrides);
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), c.order) << testing::PrintToString(c.overrides);
    }
}

TEST_F(WineOverridesOfThisProcess, WithoutTheEnvironmentTheRegistryGivesTheLoadOrder) {
    using namespace std::string_literals;
    const auto text = [](const std::wstring& modes) { return utf16_bytes(modes + L'\0'); };
    const std::wstring longest = L"n,b" + std::wstring(30, L',');  // 33 characters
    const struct {
        const wchar_t* value_name;
        DWORD type;
        std::vector<std::uint8_t> bytes;
        Order order;
    } cases[] = {
        {L"vasperinetestloader", REG_SZ, text(L"native,builtin"), Order::native_then_builtin},
        {L"VASPERINETESTLOADER", REG_SZ, text(L"n"), Order::native_only},
        {L"*vasperinetestloader", REG_SZ, text(L"n,b"), Order::native_then_builtin},
        {L"vasperinetestloader", REG_SZ, text(L"builtin,native"), Order::builtin_first},
        {L"*VasperineTestLoader", REG_SZ, text(L""), Order::disabled},
        {L"vasperinetestloader", REG_SZ, text(L"n b"), Order::native_then_builtin},
        {L"vasperinetestloader", REG_SZ, text(L"b,b"), Order::builtin_first},
        // Any type, read as text up to its first zero.
        {L"vasperinetestloader", REG_SZ, text(L"native\0builtin"s), Order::native_only},
        {L"vasperinetestloader", REG_EXPAND_SZ, text(L"native,builtin"), Order::native_then_builtin},
        {L"vasperinetestloader", REG_BINARY, utf16_bytes(L"n,b"), Order::native_then_builtin},
        {L"vasperinetestloader", REG_MULTI_SZ, utf16_bytes(L"native\0builtin\0\0"s), Order::native_only},
        // A value too large for Wine's buffer is as none.
        {L"vasperinetestloader", REG_SZ, text(longest), Order::native_then_builtin},
        {L"vasperinetestloader", REG_SZ, text(longest + L','), Order::builtin_first},
    };
    for (const auto& c : cases) {
        const ScopedRegistryValue value(kOverridesKey, c.value_name, c.type, c.bytes);
        ASSERT_TRUE(value.created());
        EXPECT_EQ(wine_load_order(kMadeUpDll, L""), c.order)
            << testing::PrintToString(std::wstring(c.value_name)) << " of type " << c.type << ", "
            << c.bytes.size() << " bytes";
    }
    // A value too large for Wine's buffer gives way to the next place.
    {
        const ScopedRegistryValue too_long(kProgramKey, L"vasperinetestloader", REG_SZ, text(longest + L','));
        const RegistryOverride global(L"vasperinetestloader", L"n");
        ASSERT_TRUE(too_long.created() && global.created());
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::native_only);
    }
    // A value named by the DLL's path counts for the DLL there only.
    const RegistryOverride by_path(L"Z:\\games\\example\\VasperineTestLoader", L"n,b");
    ASSERT_TRUE(by_path.created());
    EXPECT_EQ(wine_load_order(kMadeUpDllPath, L""), Order::native_then_builtin);
    EXPECT_EQ(wine_load_order(L"Z:\\games\\other\\vasperinetestloader.dll", L""), Order::builtin_first);
}

// For one name, the environment, then the program's own key, then the key
// for every program: each where the one before gives no setting.
TEST_F(WineOverridesOfThisProcess, TheEnvironmentWinsOverTheProgramsKeyWhichWinsOverTheGlobalKey) {
    const RegistryOverride global(L"vasperinetestloader", L"b");
    const RegistryOverride own(L"vasperinetestloader", L"n,b", kProgramKey);
    ASSERT_TRUE(global.created() && own.created());
    EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::native_then_builtin);
    EXPECT_EQ(wine_load_order(kMadeUpDll, L"VASPERINETESTGAME.EXE"), Order::native_then_builtin);
    EXPECT_EQ(wine_load_order(kMadeUpDll, L"launcher.exe"), Order::builtin_first);
    EXPECT_EQ(wine_load_order(kMadeUpDll, L""), Order::builtin_first);
    {
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"vasperinetestloader=n");
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::native_only);
        EXPECT_EQ(wine_load_order(kMadeUpDll, L""), Order::native_only);
    }
    {
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES",
                                                  L"Z:\\GAMES\\EXAMPLE\\VASPERINETESTLOADER.DLL=b");
        EXPECT_EQ(wine_load_order(kMadeUpDllPath, kProgram), Order::builtin_first);
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::native_then_builtin);
    }
}

// Each of the DLL's names in every place before the next name, as Wine 8
// loads: its path, then '*' and its name, then its name.
TEST_F(WineOverridesOfThisProcess, EachNameCountsInEveryPlaceBeforeTheNext) {
    {
        const RegistryOverride starred(L"*vasperinetestloader", L"n,b");
        ASSERT_TRUE(starred.created());
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"vasperinetestloader=b");
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::native_then_builtin);
    }
    {
        const RegistryOverride starred(L"*vasperinetestloader", L"b");
        const RegistryOverride own(L"vasperinetestloader", L"n,b", kProgramKey);
        ASSERT_TRUE(starred.created() && own.created());
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::builtin_first);
    }
    {
        const RegistryOverride by_path(L"Z:\\games\\example\\vasperinetestloader", L"n");
        ASSERT_TRUE(by_path.created());
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"*vasperinetestloader=b");
        EXPECT_EQ(wine_load_order(kMadeUpDllPath, kProgram), Order::native_only);
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::builtin_first);
    }
}

TEST_F(WineOverridesOfThisProcess, ADllThatNeitherNamesLoadsBuiltinFirst) {
    EXPECT_EQ(wine_load_order(kMadeUpDll, L""), Order::builtin_first);
    {
        const ScopedEnvironmentVariable no_overrides(L"WINEDLLOVERRIDES", L"");
        EXPECT_EQ(wine_load_order(kMadeUpDll, kProgram), Order::builtin_first);
    }
    // A value for a name that merely begins like it.
    const RegistryOverride longer(L"vasperinetestloader2", L"n,b");
    ASSERT_TRUE(longer.created());
    EXPECT_EQ(wine_load_order(kMadeUpDll, L""), Order::builtin_first);
}

// Wine has a DLL of its own for a name when the system folder holds a file
// of that name; a folder of that name is none.
TEST(WineOverrides, WineHasItsOwnDllWhereTheSystemFolderHoldsOne) {
    const check::WineSettingsSource& system = check::this_system_wine_settings();
    const std::wstring folder = check::path_in(check::system_folder(), L"fakeload.dll");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(check::wine_has_own_dll(system, L"dinput8.dll"));
    EXPECT_TRUE(check::wine_has_own_dll(system, L"DSOUND.DLL"));
    EXPECT_FALSE(check::wine_has_own_dll(system, L"vorbisfile.dll"));
    EXPECT_FALSE(check::wine_has_own_dll(system, L"fakeload.dll"));
    EXPECT_FALSE(check::wine_has_own_dll(system, L""));
    EXPECT_FALSE(check::wine_has_own_dll(system, L"..\\system32\\dinput8.dll"));
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
