// What the plugin identifies in hosts of each known build and of unknown
// ones, seen through its test build's view of the record.

#include <gtest/gtest.h>

#include <cstdlib>

#include "host_process.h"
#include "samplehost/host_sites.h"
#include "tests/support/known_builds.h"
#include "tests/support/record_checks.h"

namespace {

using expected::key_name;

std::string build_name(const testing::TestParamInfo<expected::Build>& param) {
    return key_name(param.param.entry_key);
}
std::string key_param_name(const testing::TestParamInfo<std::uint32_t>& param) {
    return key_name(param.param);
}

class Record : public testing::TestWithParam<expected::Build> {};

TEST_P(Record, MatchesTheHostsBuild) {
    const expected::Build& build = GetParam();
    const host_sites::EntryKey host(build.entry_key);
    for (std::uint8_t byte : {std::uint8_t{0xE9}, std::uint8_t{0xE8}}) {
        SCOPED_TRACE(byte == 0xE9 ? "probe byte E9" : "probe byte E8");
        ASSERT_TRUE(host_sites::set_probe_byte(byte));
        const std::uint32_t probe_protection = host_sites::protection_of(host_sites::kProbeSite);

        host_process::Identified identified{};
        ASSERT_TRUE(host_process::identify_through_view(identified)) << host_process::view_path();

        EXPECT_EQ(identified.plugin_name, "Vasperine.asi");
        expected::expect_record_of(identified.record, build, build.probe && byte == 0xE9 ? 'H' : 0);
        // The probe only reads: the byte and its page are as they were.
        EXPECT_EQ(host_sites::probe_byte(), byte);
        EXPECT_EQ(host_sites::protection_of(host_sites::kProbeSite), probe_protection);
    }
}

INSTANTIATE_TEST_SUITE_P(KnownBuilds, Record, testing::ValuesIn(expected::kKnownBuilds), build_name);

class UnknownHost : public testing::TestWithParam<std::uint32_t> {};

TEST_P(UnknownHost, LeavesTheRecordEmptyButNamed) {
    const host_sites::EntryKey host(GetParam());
    ASSERT_TRUE(host_sites::set_probe_byte(0xE9));
    host_process::Identified identified{};
    ASSERT_TRUE(host_process::identify_through_view(identified));
    EXPECT_EQ(identified.plugin_name, "Vasperine.asi");
    expected::expect_unidentified(identified.record);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnknownHost, testing::ValuesIn(expected::kUnknownKeys), key_param_name);

// The scenario names the base its host image is linked for; a loader that
// moved the image would make the scenario prove something else.
TEST(RecordHost, LiesAtTheBaseTheScenarioNames) {
    const char* base = std::getenv("VASPERINE_HOST_BASE");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)), std::strtoul(base, nullptr, 16));
}

}  // namespace
