#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "hostmem/host_build.h"
#include "hostmem/known_builds.h"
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

    static HostBuild named_record() {
        HostBuild build{};
        build.plugin_name = "Vasperine.asi";
        return build;
    }

    // A record whose every field holds what no row has.
    static HostBuild littered_record() {
        HostBuild build{};
        build.plugin_name = "left over";
        build.host_code = build.region_code = build.variant_mark = 'x';
        build.major = build.minor = build.revision1 = build.revision2 = 0x5A;
        build.alt_distribution = true;
        return build;
    }

    // Identifies the host whose main image is `image`, into `start`, by
    // default a record with only the plugin name set.
    HostBuild identify(const FakeImage& image, bool* found = nullptr, HostBuild start = named_record()) {
        recording::fake_image_base(image.base());
        recording::clear();
        HostBuild build = start;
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

// Identification writes every field of the row, whatever the record held:
// the probe's mark and alt_distribution included.
TEST_P(KnownBuild, OverwritesWhateverTheRecordHeld) {
    const Row& row = GetParam();
    for (std::uint8_t byte : {std::uint8_t{0xE9}, std::uint8_t{0x00}}) {
        SCOPED_TRACE(static_cast<int>(byte));
        ASSERT_TRUE(host_sites::set_probe_byte(byte));
        bool found = false;
        const HostBuild build = identify(FakeImage(row.entry_key), &found, littered_record());
        EXPECT_TRUE(found);
        EXPECT_STREQ(build.plugin_name, "left over");
        expected::expect_record_of(build, row, row.probe && byte == 0xE9 ? 'H' : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KnownBuild, testing::ValuesIn(kKnownBuilds), row_name);

// The plugin's table holds exactly the known builds, row for row: an extra
// row would identify a host that no other test poses as.
TEST(KnownBuildTable, HoldsExactlyTheKnownBuilds) {
    ASSERT_EQ(std::size(hostmem::kKnownBuilds), std::size(kKnownBuilds));
    for (std::size_t i = 0; i < std::size(kKnownBuilds); ++i) {
        const hostmem::KnownBuild& actual = hostmem::kKnownBuilds[i];
        const Row& row = kKnownBuilds[i];
        SCOPED_TRACE(key_name(row.entry_key));
        EXPECT_EQ(actual.entry_key, row.entry_key);
        EXPECT_EQ(actual.host_code, row.host_code);
        EXPECT_EQ(actual.region_code, row.region_code);
        EXPECT_EQ(actual.major, row.major);
        EXPECT_EQ(actual.minor, row.minor);
        EXPECT_EQ(actual.revision1, row.revision1);
        EXPECT_EQ(actual.revision2, row.revision2);
        EXPECT_EQ(actual.alt_distribution, row.alt_distribution);
        EXPECT_EQ(actual.probe, row.probe);
    }
}

// Where real programs put their NT headers: right after the DOS header,
// behind mingw's stub at 0x80, behind the larger stubs of other linkers
// (0xC8 to 0x118, the 0x100 boundary on both sides), and further in.
constexpr LONG kNtHeadersOffsets[] = {0x40,  0x78,  0x80,  0xC8,  0xD8,  0xE8,  0xF0,  0xF8,
                                      0x100, 0x108, 0x110, 0x118, 0x180, 0x1F8, 0x200, 0x300};

std::string offset_name(const testing::TestParamInfo<LONG>& param) {
    char name[16];
    std::snprintf(name, sizeof name, "at_0x%03lX", static_cast<unsigned long>(param.param));
    return name;
}

class NtHeadersOffset : public Identify, public testing::WithParamInterface<LONG> {};

TEST_P(NtHeadersOffset, KnownBuildsAreFoundAndUnknownKeysAreNot) {
    ASSERT_TRUE(host_sites::set_probe_byte(0x00));
    for (const Row& row : kKnownBuilds) {
        SCOPED_TRACE(key_name(row.entry_key));
        bool found = false;
        const HostBuild build = identify(FakeImage(row.entry_key, 0x00400000, GetParam()), &found);
        EXPECT_TRUE(found);
        expected::expect_record_of(build, row, 0);
    }
    for (std::uint32_t key : expected::kUnknownKeys) {
        SCOPED_TRACE(key_name(key));
        bool found = true;
        const HostBuild build = identify(FakeImage(key, 0x00400000, GetParam()), &found);
        EXPECT_FALSE(found);
        expected::expect_unidentified(build);
    }
}

INSTANTIATE_TEST_SUITE_P(Header, NtHeadersOffset, testing::ValuesIn(kNtHeadersOffsets), offset_name);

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

    const HostBuild littered = littered_record();
    const HostBuild kept = identify(FakeImage(GetParam()), &found, littered);
    EXPECT_FALSE(found);
    EXPECT_EQ(std::memcmp(&kept, &littered, sizeof kept), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnknownKey, testing::ValuesIn(expected::kUnknownKeys), unknown_key_name);

}  // namespace
