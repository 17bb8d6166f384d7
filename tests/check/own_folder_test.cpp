// The programs the check finds beside itself, by the rules it applies to
// what the platform's folder search gives, and its own path, which the
// platform cuts short in a buffer too small for it.

#include "check/folder/own_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/check/scratch_folder.h"

namespace {

// The long name decides, whatever short name the platform gives a file.
TEST(OwnFolder, TakesANameForAProgramsOnlyWhenItEndsInExe) {
    struct Case {
        std::wstring_view name;
        bool program;
    };
    const Case cases[] = {
        {L"game.exe", true},      {L"GAME.EXE", true},   {L"Setup.Exe", true},     {L"Ωmega.exe", true},
        {L"game.exe_old", false}, {L"game.exe1", false}, {L"game.exe.bak", false}, {L"game.ex", false},
        {L"gameexe", false},      {L".exe", false},      {L".EXE", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check::is_program_name(c.name), c.program) << utf8(std::wstring(c.name));
    }
}

TEST(OwnFolder, ListsTheProgramsInNameOrderIgnoringCaseWithoutItsOwn) {
    const ScratchFolder folder;
    for (const wchar_t* name : {L"b.exe", L"A.exe", L"a2.exe", L"C.exe", L"Vasperine-Check.exe",
                                L"setup.exe_old", L".exe", L"readme.txt"}) {
        folder.write(name, {});
    }
    CreateDirectoryW(folder.file(L"redist.exe").c_str(), nullptr);

    EXPECT_EQ(check::programs_in(folder.path(), L"vasperine-check.EXE"),
              (std::vector<std::wstring>{L"A.exe", L"a2.exe", L"b.exe", L"C.exe"}));
}

TEST(OwnFolder, OwnPathIsWholeFromAnyFirstBufferLength) {
    std::wstring whole(32768, L'\0');
    whole.resize(GetModuleFileNameW(nullptr, whole.data(), static_cast<DWORD>(whole.size())));
    ASSERT_FALSE(whole.empty());

    for (const std::size_t first : {std::size_t{0}, std::size_t{1}, whole.size() - 1, whole.size(),
                                    whole.size() + 1, check::kUsualPathLength}) {
        EXPECT_EQ(check::own_path(first), whole) << "from a buffer of " << first;
    }
    EXPECT_EQ(check::own_folder(), whole.substr(0, whole.find_last_of(L'\\')));
}

}  // namespace
