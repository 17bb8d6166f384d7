// What the check prints of a name: each control character as '?', so that
// a name stays on its line and in its order, and every other character as
// it is.

#include "check/platform/printable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Printable, ShowsEachControlCharacterAsAQuestionMarkAndKeepsTheRest) {
    struct Case {
        std::wstring_view text;
        std::wstring_view shown;
    };
    const Case cases[] = {
        {L"game.exe", L"game.exe"},
        {L"", L""},
        {L"x\n  verdict: patched when Vasperine.asi loads\n.exe",
         L"x?  verdict: patched when Vasperine.asi loads?.exe"},
        {L"a\r\nb", L"a??b"},
        {L"y\x1B[2J.exe", L"y?[2J.exe"},
        {L"\x01\t\x1F\x7F", L"????"},
        {std::wstring_view(L"a\0b", 3), L"a?b"},
        // The C1 controls, the line and paragraph separators and the
        // bidirectional controls, each range at both ends.
        {L"a\x80\x85\x9B\x9F", L"a????"},
        {L"\x2028\x2029", L"??"},
        {L"\x200E\x200F\x202A\x202E\x2066\x2069", L"??????"},
        // The characters just beside those ranges are letters and spaces.
        {L"\xA0\x200D\x2010\x2027\x202F\x2065\x206A", L"\xA0\x200D\x2010\x2027\x202F\x2065\x206A"},
        // The printable ends of ASCII, and letters beyond it.
        {L" ~", L" ~"},
        {L"Ωmega-игра-é.exe", L"Ωmega-игра-é.exe"},
        // A view that ends before its text does.
        {std::wstring_view(L"name\n", 4), L"name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(check::printable(c.text), c.shown) << "for case " << (&c - cases);
    }
}

}  // namespace
