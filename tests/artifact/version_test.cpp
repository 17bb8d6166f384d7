// The shipped files' version resources, read back through the platform's
// version API as Windows' file properties read them: the plugin's and the
// check's numbers and strings give the project's version, which CMake
// passes in as VASPERINE_VERSION, and each file is named and described as
// itself, under the one product name.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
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

// A shipped file and what its version resource says of it.
struct ShippedFile {
    const char* label;     // the test's name for it
    const char* variable;  // the environment variable that CMake sets to its path
    DWORD file_type;
    const char* description;
    const char* original_name;
    const char* internal_name;
};

const ShippedFile shipped_files[] = {
    {"plugin", "VASPERINE_PLUGIN", VFT_DLL, "Load-time patch plugin for the game", "Vasperine.asi",
     "Vasperine"},
    {"check", "VASPERINE_CHECK", VFT_APP,
     "Vasperine check: tells what Vasperine.asi will do in a game's programs", "vasperine-check.exe",
     "vasperine-check"},
};

// So that a failure names the file rather than dumping its bytes.
void PrintTo(const ShippedFile& file, std::ostream* out) {
    *out << file.label;
}

class VersionResource : public testing::TestWithParam<ShippedFile> {
protected:
    void SetUp() override {
        ASSERT_FALSE(version_.empty()) << "VASPERINE_VERSION is not set";
        ASSERT_FALSE(path_.empty()) << GetParam().variable << " is not set";
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
        ASSERT_GT(size, 0U) << path_ << " has no version resource (error " << GetLastError() << ")";
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path_.c_str(), 0, size, data_.data())) << path_;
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
    const std::string path_ = environment(GetParam().variable);
    std::vector<char> data_;
};

TEST_P(VersionResource, FixedInfoGivesTheProjectVersionOfARelease) {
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

    // A release build of a 32-bit Windows DLL or program, with no date: a
    // date would make two builds differ.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0U);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, GetParam().file_type);
    EXPECT_EQ(fixed->dwFileDateMS, 0U);
    EXPECT_EQ(fixed->dwFileDateLS, 0U);
}

TEST_P(VersionResource, TranslationIsUsEnglishInUnicode) {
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

TEST_P(VersionResource, StringsNameTheFileAndTheProductVersion) {
    struct Expected {
        const char* name;
        std::string text;
    };
    const ShippedFile& file = GetParam();
    const Expected strings[] = {
        {"FileVersion", version_},
        {"ProductVersion", version_},
        {"ProductName", "Vasperine"},
        {"FileDescription", file.description},
        {"OriginalFilename", file.original_name},
        {"InternalName", file.internal_name},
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

std::string file_label(const testing::TestParamInfo<ShippedFile>& file) {
    return file.param.label;
}

INSTANTIATE_TEST_SUITE_P(ShippedFiles, VersionResource, testing::ValuesIn(shipped_files), file_label);

}  // namespace
