// The shipped file's version resource, read back through the platform's
// version API as Windows' file properties read it: its numbers and strings
// give the project's version, which CMake passes in as VASPERINE_VERSION,
// and the file is named and described as the shipped plugin.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "1.2.3" as the four 16-bit parts of a version resource; missing parts
// are 0.
std::vector<WORD> version_parts(const std::string& text) {
    std::vector<WORD> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, '.')) {
        parts.push_back(static_cast<WORD>(std::stoul(part)));
    }
    parts.resize(4, 0);
    return parts;
}

class VersionResource : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(version_.empty()) << "VASPERINE_VERSION is not set";
        ASSERT_FALSE(plugin_.empty()) << "VASPERINE_PLUGIN is not set";
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(plugin_.c_str(), &ignored);
        ASSERT_GT(size, 0U) << plugin_ << " has no version resource (error " << GetLastError() << ")";
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(plugin_.c_str(), 0, size, data_.data())) << plugin_;
    }

    // The value at `path` in the resource, or nullptr when it has none.
    const void* value(const std::string& path, UINT& length) {
        void* found = nullptr;
        length = 0;
        if (VerQueryValueA(data_.data(), path.c_str(), &found, &length) == FALSE || length == 0) {
            return nullptr;
        }
        return found;
    }

    const std::string version_ = environment("VASPERINE_VERSION");
    const std::string plugin_ = environment("VASPERINE_PLUGIN");
    std::vector<char> data_;
};

TEST_F(VersionResource, FixedInfoGivesTheProjectVersionOfARelease) {
    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value("\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, static_cast<DWORD>(VS_FFI_SIGNATURE));

    const std::vector<WORD> parts = version_parts(version_);
    const DWORD high = static_cast<DWORD>(parts[0]) << 16 | parts[1];
    const DWORD low = static_cast<DWORD>(parts[2]) << 16 | parts[3];
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);

    // A release build of a 32-bit Windows DLL, with no date: a date would
    // make two builds differ.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0U);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileDateMS, 0U);
    EXPECT_EQ(fixed->dwFileDateLS, 0U);
}

TEST_F(VersionResource, TranslationIsUsEnglishInUnicode) {
    struct Translation {
        WORD language;
        WORD code_page;
    };
    UINT length = 0;
    const auto* translation = static_cast<const Translation*>(value("\\VarFileInfo\\Translation", length));
    ASSERT_NE(translation, nullptr);
    ASSERT_EQ(length, sizeof(Translation)) << "more than one translation";
    EXPECT_EQ(translation->language, 0x0409);
    EXPECT_EQ(translation->code_page, 1200);
}

TEST_F(VersionResource, StringsNameTheShippedPluginAndItsVersion) {
    struct Expected {
        const char* name;
        std::string text;
    };
    const Expected strings[] = {
        {"FileVersion", version_},
        {"ProductVersion", version_},
        {"ProductName", "Vasperine"},
        {"FileDescription", "Load-time patch plugin for the game"},
        {"OriginalFilename", "Vasperine.asi"},
        {"InternalName", "Vasperine"},
    };
    for (const Expected& expected : strings) {
        SCOPED_TRACE(expected.name);
        UINT length = 0;
        const auto* text = static_cast<const char*>(
            value(std::string("\\StringFileInfo\\040904B0\\") + expected.name, length));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), expected.text);
    }
}

}  // namespace
