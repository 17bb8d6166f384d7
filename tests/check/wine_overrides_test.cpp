// Whether Wine would load a folder's own copy of a DLL: what an overrides
// string says of one DLL, and what this process's environment and Wine's
// registry say together. The registry cases write values for a made-up DLL
// name only, since other tests share this Wine prefix, and remove them.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "check/platform/wine_overrides.h"
#include "tests/check/environment_variable.h"

namespace {

using check::native_first_in;
using check::set_native_first;

constexpr std::optional<bool> kNative = true;
constexpr std::optional<bool> kNotNative = false;
constexpr std::optional<bool> kNotNamed = std::nullopt;

struct Case {
    const wchar_t* overrides;
    const wchar_t* dll;
    std::optional<bool> expected;
};

TEST(WineOverrides, AnOverridesStringGivesTheFirstModeOfTheDllItNames) {
    const Case cases[] = {
        {L"dinput8=n,b", L"dinput8.dll", kNative},
        {L"dinput8=n", L"dinput8.dll", kNative},
        {L"dinput8=native,builtin", L"dinput8.dll", kNative},
        {L"dinput8.dll=n,b", L"dinput8.dll", kNative},
        {L"DInput8.DLL=N,B", L"dinput8.dll", kNative},
        {L"dinput8=n,b", L"DINPUT8.DLL", kNative},
        {L"dinput8=n,b", L"dinput8", kNative},
        {L" dinput8 = n , b ", L"dinput8.dll", kNative},
        {L"dinput8=b,n", L"dinput8.dll", kNotNative},
        {L"dinput8=builtin,native", L"dinput8.dll", kNotNative},
        {L"dinput8=b", L"dinput8.dll", kNotNative},
        {L"dinput8=", L"dinput8.dll", kNotNative},  // disabled
        {L"dinput8=,n", L"dinput8.dll", kNative},   // the first mode given
        // Several names share one entry's modes.
        {L"version,winmm,dinput8,dbghelp=n,b", L"dinput8.dll", kNative},
        {L"version,winmm,dinput8,dbghelp=n,b", L"dbghelp.dll", kNative},
        {L"version,winmm,dinput8,dbghelp=n,b", L"version.dll", kNative},
        // Entries, of which only the ones naming the DLL count, the later
        // one over the earlier.
        {L"winmm=n,b;dinput8=b", L"dinput8.dll", kNotNative},
        {L"winmm=n,b;dinput8=b", L"winmm.dll", kNative},
        {L"dinput8=n,b;;d3d9=b", L"dinput8.dll", kNative},
        {L"dinput8=b;dinput8=n,b", L"dinput8.dll", kNative},
        {L"dinput8=n,b;winmm,dinput8=b", L"dinput8.dll", kNotNative},
        // Strings that do not name it.
        {L"", L"dinput8.dll", kNotNamed},
        {L"mscoree,mshtml=", L"dinput8.dll", kNotNamed},
        {L"dinput8", L"dinput8.dll", kNotNamed},
        {L"xdinput8=n,b", L"dinput8.dll", kNotNamed},
        {L"dinput=n,b", L"dinput8.dll", kNotNamed},
        {L"dinput8x.dll=n,b", L"dinput8.dll", kNotNamed},
        {L"dinput8.dll.dll=n,b", L"dinput8.dll", kNotNamed},
        {L"c:\\mods\\dinput8.dll=n,b", L"dinput8.dll", kNotNamed},  // the DLL at that path only
        {L"dinput8=n,b", L"c:\\game\\dinput8.dll", kNative},
        {L"winmm=n,b", L"dinput8.dll", kNotNamed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(native_first_in(c.overrides, c.dll), c.expected)
            << "WINEDLLOVERRIDES=\"" << testing::PrintToString(std::wstring(c.overrides)) << "\" for "
            << testing::PrintToString(std::wstring(c.dll));
    }
}

TEST(WineOverrides, TheTestsRunUnderWine) {
    EXPECT_TRUE(check::running_under_wine());
}

constexpr const wchar_t* kOverridesKey = L"Software\\Wine\\DllOverrides";

void remove_registry_override(const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOverridesKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, name);
        RegCloseKey(key);
    }
}

// A value under HKCU\Software\Wine\DllOverrides, removed when the test ends.
class RegistryOverride {
public:
    RegistryOverride(const wchar_t* name, const wchar_t* modes) : name_(name) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kOverridesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return;
        }
        const std::size_t bytes = (std::wstring(modes).size() + 1) * sizeof(wchar_t);
        created_ = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(modes),
                                  static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~RegistryOverride() { remove_registry_override(name_.c_str()); }
    RegistryOverride(const RegistryOverride&) = delete;
    RegistryOverride& operator=(const RegistryOverride&) = delete;

    bool created() const { return created_; }

private:
    std::wstring name_;
    bool created_ = false;
};

// A DLL name that nothing real has, so that no other test sharing the
// prefix sees these settings.
const std::wstring kMadeUpDll = L"vasperinetestloader.dll";

// Each test sets the environment itself (the tests' own WINEDLLOVERRIDES
// names other DLLs) and starts without the registry values that the tests
// write, should a run that ended early have left one.
class WineOverridesOfThisProcess : public testing::Test {
protected:
    void SetUp() override {
        for (const wchar_t* name :
             {L"vasperinetestloader", L"*vasperinetestloader", L"vasperinetestloader2"}) {
            remove_registry_override(name);
        }
    }

    ScopedEnvironmentVariable overrides_{L"WINEDLLOVERRIDES", L"mscoree,mshtml="};
};

TEST_F(WineOverridesOfThisProcess, TheEnvironmentGivesTheModes) {
    {
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"winmm=b;vasperinetestloader=n,b");
        EXPECT_TRUE(set_native_first(kMadeUpDll));
    }
    {
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"VasperineTestLoader.dll=b,n");
        EXPECT_FALSE(set_native_first(kMadeUpDll));
    }
}

TEST_F(WineOverridesOfThisProcess, WithoutTheEnvironmentTheRegistryGivesTheModes) {
    const struct {
        const wchar_t* value_name;
        const wchar_t* modes;
        bool native_first;
    } cases[] = {
        {L"vasperinetestloader", L"native,builtin", true},
        {L"VASPERINETESTLOADER", L"n", true},
        {L"*vasperinetestloader", L"n,b", true},
        {L"vasperinetestloader", L"builtin,native", false},
        {L"*VasperineTestLoader", L"", false},
    };
    for (const auto& c : cases) {
        const RegistryOverride value(c.value_name, c.modes);
        ASSERT_TRUE(value.created());
        EXPECT_EQ(set_native_first(kMadeUpDll), c.native_first)
            << testing::PrintToString(std::wstring(c.value_name)) << " = "
            << testing::PrintToString(std::wstring(c.modes));
    }
}

TEST_F(WineOverridesOfThisProcess, TheEnvironmentWinsOverTheRegistry) {
    const RegistryOverride value(L"vasperinetestloader", L"n,b");
    ASSERT_TRUE(value.created());
    {
        const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"vasperinetestloader=b");
        EXPECT_FALSE(set_native_first(kMadeUpDll));
    }
    const RegistryOverride builtin(L"*vasperinetestloader", L"b");
    const ScopedEnvironmentVariable overrides(L"WINEDLLOVERRIDES", L"vasperinetestloader=n");
    EXPECT_TRUE(set_native_first(kMadeUpDll));
}

TEST_F(WineOverridesOfThisProcess, ADllThatNeitherNamesLoadsBuiltinFirst) {
    EXPECT_FALSE(set_native_first(kMadeUpDll));
    {
        const ScopedEnvironmentVariable no_overrides(L"WINEDLLOVERRIDES", L"");
        EXPECT_FALSE(set_native_first(kMadeUpDll));
    }
    // A value for a name that merely begins like it.
    const RegistryOverride longer(L"vasperinetestloader2", L"n,b");
    ASSERT_TRUE(longer.created());
    EXPECT_FALSE(set_native_first(kMadeUpDll));
}

}  // namespace
