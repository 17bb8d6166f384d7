// The process-wide record is identified once per load. Nothing else in this
// test program calls host_build(), so the race below is its first call.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "hostmem/host_build.h"
#include "tests/support/recording_platform.h"
#include "tests/unit/fake_image.h"

namespace {

using hostmem::HostBuild;
using recording::Call;

TEST(HostBuildOnce, ConcurrentFirstCallersShareOneIdentification) {
    const FakeImage image(0x00D0AF06);
    // The identifying thread lingers inside the identification, so that the
    // other callers arrive while it runs.
    recording::fake_image_base(image.base(), 200);
    recording::clear();

    constexpr std::size_t kCallers = 8;
    std::atomic<std::size_t> waiting{kCallers};
    std::vector<const HostBuild*> seen(kCallers, nullptr);
    std::vector<HostBuild> copies(kCallers);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            --waiting;
            while (waiting.load() != 0) {
            }
            const HostBuild& build = hostmem::host_build();
            seen[i] = &build;
            copies[i] = build;  // what this caller saw as it returned
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    recording::fake_image_base(0);

    EXPECT_EQ(recording::count(recording::take(), Call::host_image_base), 1u);
    for (std::size_t i = 0; i < kCallers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_STREQ(copies[i].plugin_name, "Vasperine.asi");
        EXPECT_EQ(copies[i].host_code, 'E');
        EXPECT_EQ(copies[i].region_code, 'U');
        EXPECT_EQ(copies[i].major, 1);
        EXPECT_EQ(copies[i].minor, 1);
        EXPECT_EQ(copies[i].revision1, 2);
        EXPECT_EQ(copies[i].revision2, 0);
    }

    // Later calls return the finished record without any platform call.
    const HostBuild& again = hostmem::host_build();
    EXPECT_EQ(&again, seen[0]);
    EXPECT_TRUE(recording::take().empty());
}

}  // namespace
