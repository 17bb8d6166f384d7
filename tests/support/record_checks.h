#pragma once

// Expectations on a host build record, shared by the unit and end-to-end
// tests. The plugin name is checked by the callers, who hold it in
// different forms.

#include <gtest/gtest.h>

#include "hostmem/host_build.h"
#include "tests/support/known_builds.h"

namespace expected {

// The record holds `build`'s row, with `variant_mark` from the probe.
inline void expect_record_of(const hostmem::HostBuild& record, const Build& build, char variant_mark) {
    EXPECT_EQ(record.host_code, build.host_code);
    EXPECT_EQ(record.region_code, build.region_code);
    EXPECT_EQ(record.major, build.major);
    EXPECT_EQ(record.minor, build.minor);
    EXPECT_EQ(record.revision1, build.revision1);
    EXPECT_EQ(record.revision2, build.revision2);
    EXPECT_EQ(record.variant_mark, variant_mark);
    EXPECT_EQ(record.alt_distribution, build.alt_distribution);
}

// Every field but the plugin name is zero.
inline void expect_unidentified(const hostmem::HostBuild& record) {
    const Build nothing{};
    expect_record_of(record, nothing, 0);
}

}  // namespace expected
