#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "hostmem/host_build.h"
#include "samplehost/host_sites.h"
#include "tests/support/known_builds.h"
#include "tests/support/record_checks.h"
#include "tests/support/recording_platform.h"
#include "tests/unit/fake_image.h"

namespace {

using hostmem::HostBuild;
using recording::Call;

using Row = expected::Build;
using expected::key_name;
using expected::kKnownBuilds;

std::string row_name(const testing::TestParamInfo<Row>& param) {
    return key_name(param.param.entry_key);
}
std::string unknown_key_name(const testing::TestParamInfo<std::uint32_t>& param) {
    return key_name(param.param);
}

class Identify : public testing::Test {
protected:
    void TearDown() override { recording::fake_image_base(0); }

    // Identifies the host whose main image is `image`, into a record that
    // starts with only the plugin name set.
    HostBuild identify(const FakeImage& image, bool* found = nullptr) {
        recording::fake_image_base(image.base());
        recording::clear();
        HostBuild build{};
        build.plugin_name = "Vasperine.asi";
        const bool result = hostmem::identify_host_build(build);
        if (found != nullptr) {
            *found = result;
        }
        return build;
    }
};

class KnownBuild : public Identify, public testing::WithParamInterface<Row> {};

TEST_P(KnownBuild, FillsTheRowsFields) {
    const Row& row = GetParam();
    ASSERT_TRUE(host_sites::set_probe_byte(0x00));
    bool found = false;
    const HostBuild build = identify(FakeImage(row.entry_key), &found);

    EXPECT_TRUE(found);
    EXPECT_STREQ(build.plugin_name, "Vasperine.asi");
    // No near jump at the probe site, so no row is marked.
    expected::expect_record_of(build, row, 0);
}

// The key is the entry point's offset in the image placed at 0x00400000,
// wherever the image really lies and whatever base it prefers.
TEST_P(KnownBuild, IsFoundAtAnyImageBase) {
    const Row& row = GetParam();
    bool found = false;
    const HostBuild build = identify(FakeImage(row.entry_key, 0x10000000), &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(build.host_code, row.host_code);
    EXPECT_EQ(build.alt_distribution, row.alt_distribution);
}

// Only the probe rows read the code byte; a near jump there marks 'H'.
TEST_P(KnownBuild, ProbesTheCodeByteOnlyInProbeRows) {
    const Row& row = GetParam();
    ASSERT_TRUE(host_sites::set_probe_byte(0xE9));
    const std::uint32_t protection = host_sites::protection_of(host_sites::kProbeSite);

    const HostBuild build = identify(FakeImage(row.entry_key));
    const auto calls = recording::take();

    EXPECT_EQ(build.variant_mark, row.probe ? 'H' : 0);
    EXPECT_EQ(host_sites::probe_byte(), 0xE9);
    EXPECT_EQ(host_sites::protection_of(host_sites::kProbeSite), protection);
    ASSERT_EQ(recording::count(calls, Call::change_protection), row.probe ? 2u : 0u);
    if (row.probe) {
        EXPECT_EQ(calls[1].address, host_sites::kProbeSite);
        EXPECT_EQ(calls[1].size, 1u);
        EXPECT_EQ(calls[2].protection, protection);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KnownBuild, testing::ValuesIn(kKnownBuilds), row_name);

class ProbeByte : public Identify, public testing::WithParamInterface<std::uint8_t> {};

TEST_P(ProbeByte, MarksOnlyANearJump) {
    const std::uint8_t byte = GetParam();
    ASSERT_TRUE(host_sites::set_probe_byte(byte));
    for (const Row& row : kKnownBuilds) {
        if (!row.probe) {
            continue;
        }
        SCOPED_TRACE(key_name(row.entry_key));
        const HostBuild build = identify(FakeImage(row.entry_key));
        EXPECT_EQ(build.variant_mark, byte == 0xE9 ? 'H' : 0);
        EXPECT_FALSE(build.alt_distribution);
        EXPECT_EQ(host_sites::probe_byte(), byte);
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, ProbeByte, testing::Values(0xE9, 0xE8, 0x00, 0xEB, 0xFF));

class UnknownKey : public Identify, public testing::WithParamInterface<std::uint32_t> {};

TEST_P(UnknownKey, LeavesTheRecordAsItWas) {
    bool found = true;
    const HostBuild build = identify(FakeImage(GetParam()), &found);
    EXPECT_FALSE(found);
    EXPECT_STREQ(build.plugin_name, "Vasperine.asi");
    expected::expect_unidentified(build);
    EXPECT_EQ(recording::count(recording::take(), Call::change_protection), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnknownKey, testing::ValuesIn(expected::kUnknownKeys), unknown_key_name);

}  // namespace
