// The form of a full path that the platform's file calls take at any
// length. A network path needs its own form, which this machine's tests
// cannot reach through a share, so the form itself is checked here.

#include <gtest/gtest.h>

#include <string>

#include "check/platform/file_names.h"
#include "tests/check/scratch_folder.h"

namespace {

TEST(LongPathForm, IsTheFullPathAfterThePrefixOfItsKind) {
    struct Form {
        const wchar_t* path;
        const wchar_t* form;
    };
    const Form forms[] = {
        {L"C:\\Games\\game.exe", L"\\\\?\\C:\\Games\\game.exe"},
        {L"\\\\server\\share\\Games\\game.exe", L"\\\\?\\UNC\\server\\share\\Games\\game.exe"},
        {L"\\\\?\\C:\\Games\\game.exe", L"\\\\?\\C:\\Games\\game.exe"},
        {L"\\\\?\\UNC\\server\\share\\game.exe", L"\\\\?\\UNC\\server\\share\\game.exe"},
        {L"\\\\.\\C:\\Games\\game.exe", L"\\\\?\\C:\\Games\\game.exe"},
    };
    for (const Form& f : forms) {
        EXPECT_EQ(check::long_path_form(f.path), f.form) << utf8(f.path);
    }
}

}  // namespace
