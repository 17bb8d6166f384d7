// What the plugin identifies in hosts of each known build and of unknown
// ones, seen through its test build's view of the record.

#include <gtest/gtest.h>

#include <cstdlib>

#include "host_process.h"
#include "samplehost/host_sites.h"
#include "tests/support/known_builds.h"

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
        host_process::set_probe_byte(byte);
        const std::uint32_t probe_protection = host_sites::protection_of(host_sites::kProbeSite);

        host_process::Identified identified{};
        ASSERT_TRUE(host_process::identify_through_view(identified)) << host_process::view_path();
        const hostmem::HostBuild& record = identified.record;

        EXPECT_EQ(identified.plugin_name, "Vasperine.asi");
        EXPECT_EQ(record.host_code, build.host_code);
        EXPECT_EQ(record.region_code, build.region_code);
        EXPECT_EQ(record.major, build.major);
        EXPECT_EQ(record.minor, build.minor);
        EXPECT_EQ(record.revision1, build.revision1);
        EXPECT_EQ(record.revision2, build.revision2);
        EXPECT_EQ(record.alt_distribution, build.alt_distribution);
        EXPECT_EQ(record.variant_mark, build.probe && byte == 0xE9 ? 'H' : 0);
        // The probe only reads: the byte and its page are as they were.
        EXPECT_EQ(host_process::probe_byte(), byte);
        EXPECT_EQ(host_sites::protection_of(host_sites::kProbeSite), probe_protection);
    }
}

INSTANTIATE_TEST_SUITE_P(KnownBuilds, Record, testing::ValuesIn(expected::kKnownBuilds), build_name);

class UnknownHost : public testing::TestWithParam<std::uint32_t> {};

TEST_P(UnknownHost, LeavesTheRecordEmptyButNamed) {
    const host_sites::EntryKey host(GetParam());
    host_process::set_probe_byte(0xE9);
    host_process::Identified identified{};
    ASSERT_TRUE(host_process::identify_through_view(identified));
    const hostmem::HostBuild& record = identified.record;
    EXPECT_EQ(identified.plugin_name, "Vasperine.asi");
    EXPECT_EQ(record.host_code, 0);
    EXPECT_EQ(record.region_code, 0);
    EXPECT_EQ(record.major, 0);
    EXPECT_EQ(record.minor, 0);
    EXPECT_EQ(record.revision1, 0);
    EXPECT_EQ(record.revision2, 0);
    EXPECT_EQ(record.variant_mark, 0);
    EXPECT_FALSE(record.alt_distribution);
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
