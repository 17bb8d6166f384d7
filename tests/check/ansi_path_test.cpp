// Whether a path survives the ANSI code page: on Western European code page
// 1252, which the test's environment sets (its locale, LC_ALL, is what Wine
// takes the ANSI code page from), and on UTF-8, which holds every character.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "check/platform/ansi_path.h"

namespace {

TEST(AnsiPath, APathFitsWhenEachOfItsCharactersIsInTheCodePage) {
    ASSERT_EQ(GetACP(), 1252U) << "the cases below are those of code page 1252";
    const struct {
        const wchar_t* path;
        bool fits;
    } cases[] = {
        {L"C:\\Games\\Some Game\\game.exe", true},
        {L"C:\\Jeux\\caf\u00E9\\game.exe", true},            // é, in Latin-1
        {L"C:\\Spiele\\\u20AC\\game.exe", true},             // the euro sign, 1252's own
        {L"C:\\\u0418\u0433\u0440\u044B\\game.exe", false},  // a Cyrillic folder name
        {L"C:\\Games\\\u0101\\game.exe", false},  // ā, which only a look-alike "a" would stand for
        {L"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check::fits_code_page(c.path, check::ansi_code_page()), c.fits)
            << testing::PrintToString(std::wstring(c.path));
        EXPECT_TRUE(check::fits_code_page(c.path, CP_UTF8)) << testing::PrintToString(std::wstring(c.path));
    }
}

}  // namespace
