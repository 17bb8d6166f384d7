#include "hostmem/protect.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "samplehost/host_sites.h"
#include "tests/support/recording_platform.h"

namespace {

using recording::Call;

// A private page of its own for each test, freed at the end.
class Page {
public:
    explicit Page(DWORD protection, DWORD allocation = MEM_RESERVE | MEM_COMMIT)
        : base_(VirtualAlloc(nullptr, kSize, allocation,
                             (allocation & MEM_COMMIT) != 0 ? PAGE_READWRITE : PAGE_NOACCESS)) {
        if (base_ != nullptr && (allocation & MEM_COMMIT) != 0) {
            std::memset(base_, 0xCC, kSize);
            DWORD previous = 0;
            VirtualProtect(base_, kSize, protection, &previous);
        }
    }
    ~Page() { VirtualFree(base_, 0, MEM_RELEASE); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    std::uintptr_t at(std::size_t offset) const { return reinterpret_cast<std::uintptr_t>(base_) + offset; }
    unsigned char byte(std::size_t offset) const { return static_cast<const unsigned char*>(base_)[offset]; }
    DWORD protection() const {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(base_, &info, sizeof info);
        return info.Protect;
    }

    static constexpr std::size_t kSize = 0x1000;

private:
    void* base_;
};

// The protection calls among `calls`, in order.
std::vector<recording::Record> protection_calls(const std::vector<recording::Record>& calls) {
    std::vector<recording::Record> found;
    for (const recording::Record& record : calls) {
        if (record.call == Call::change_protection) {
            found.push_back(record);
        }
    }
    return found;
}

// Stands a private page in for the host's image for one test.
class PosingAsHostImage {
public:
    PosingAsHostImage(std::uintptr_t begin, std::size_t size) { recording::pose_as_host_image(begin, size); }
    ~PosingAsHostImage() { recording::pose_as_host_image(0, 0); }
    PosingAsHostImage(const PosingAsHostImage&) = delete;
    PosingAsHostImage& operator=(const PosingAsHostImage&) = delete;
};

class ProtectedWrite : public testing::TestWithParam<DWORD> {
protected:
    void SetUp() override { recording::clear(); }
};

TEST_P(ProtectedWrite, OpensExactlyTheValueBytesAndPutsTheProtectionBack) {
    const DWORD initial = GetParam();
    Page page(initial);
    ASSERT_EQ(page.protection(), initial);
    const PosingAsHostImage image(page.at(0), Page::kSize);
    recording::clear();

    // An odd address, as at the real patch site.
    hostmem::write_host<std::uint32_t>(page.at(0x745), 0x00B43014);

    const auto calls = protection_calls(recording::take());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].address, page.at(0x745));
    EXPECT_EQ(calls[0].size, 4u);
    EXPECT_EQ(calls[0].protection, static_cast<std::uint32_t>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(calls[1].address, page.at(0x745));
    EXPECT_EQ(calls[1].size, 4u);
    EXPECT_EQ(calls[1].protection, initial);
    EXPECT_EQ(page.protection(), initial);

    // Readable again to check the bytes.
    DWORD previous = 0;
    VirtualProtect(reinterpret_cast<void*>(page.at(0)), Page::kSize, PAGE_READONLY, &previous);
    const unsigned char expected[] = {0xCC, 0x14, 0x30, 0xB4, 0x00, 0xCC};
    for (std::size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(page.byte(0x744 + i), expected[i]) << "byte at offset " << (0x744 + i);
    }
}

INSTANTIATE_TEST_SUITE_P(StartingProtections, ProtectedWrite,
                         testing::Values(PAGE_EXECUTE_READ, PAGE_READONLY, PAGE_READWRITE,
                                         PAGE_EXECUTE_READWRITE, PAGE_NOACCESS));

TEST(ProtectedRead, LeavesTheByteAndItsProtectionAsTheyWere) {
    Page page(PAGE_READWRITE);
    std::memset(reinterpret_cast<void*>(page.at(0x20)), 0xE9, 1);
    DWORD previous = 0;
    VirtualProtect(reinterpret_cast<void*>(page.at(0)), Page::kSize, PAGE_EXECUTE_READ, &previous);
    recording::clear();

    EXPECT_EQ(hostmem::read_host<std::uint8_t>(page.at(0x20)), 0xE9);

    const auto calls = recording::take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].size, 1u);
    EXPECT_EQ(calls[1].size, 1u);
    EXPECT_EQ(calls[1].protection, static_cast<std::uint32_t>(PAGE_EXECUTE_READ));
    EXPECT_EQ(page.protection(), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(page.byte(0x20), 0xE9);
}

// Memory that is not the host's image is never opened or written: neither a
// range wholly outside it nor one that runs past its end.
TEST(WriteOutsideTheHostImage, OpensNothingAndStoresNothing) {
    Page page(PAGE_READWRITE);
    struct Placement {
        const char* what;
        std::size_t image_begin, image_size;  // the part of the page posing as the image
    };
    const Placement placements[] = {
        {"wholly outside", 0, 0},
        {"last byte outside", 0, 0x747},
        {"first byte outside", 0x746, 0x100},
    };
    for (const Placement& placement : placements) {
        SCOPED_TRACE(placement.what);
        const PosingAsHostImage image(page.at(placement.image_begin), placement.image_size);
        recording::clear();

        hostmem::write_host<std::uint32_t>(page.at(0x745), 0x00B43014);

        EXPECT_TRUE(protection_calls(recording::take()).empty());
        for (std::size_t offset = 0x744; offset < 0x74A; ++offset) {
            EXPECT_EQ(page.byte(offset), 0xCC) << "byte at offset " << offset;
        }
        EXPECT_EQ(page.protection(), static_cast<DWORD>(PAGE_READWRITE));
    }
}

// The real host image answers for itself: the patch site of site_host's image
// is the host's, its own stack and a private page are not, and neither is
// a range that wraps past the top of the address space.
TEST(InHostImage, FollowsThePlatformsMapOfTheMainImage) {
    Page page(PAGE_READWRITE);
    int local = 0;
    EXPECT_TRUE(hostmem::in_host_image(host_sites::kPatchSite, 4));
    EXPECT_TRUE(hostmem::in_host_image(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)), 1));
    EXPECT_FALSE(hostmem::in_host_image(reinterpret_cast<std::uintptr_t>(&local), 4));
    EXPECT_FALSE(hostmem::in_host_image(page.at(0x745), 4));
    EXPECT_FALSE(hostmem::in_host_image(0xFFFFFFFE, 4));
    EXPECT_FALSE(hostmem::in_host_image(host_sites::kPatchSite, 0));
}

// The rule itself, on an image said to hold every byte: a range that wraps
// past the top of memory ends below its start, and lies nowhere.
TEST(LiesInImage, TakesNoRangeThatWrapsOrIsEmpty) {
    const auto everywhere = [](hostmem::HostAddress) { return true; };
    EXPECT_TRUE(hostmem::lies_in_image(0xFFFFFFFC, 4, everywhere));
    EXPECT_FALSE(hostmem::lies_in_image(0xFFFFFFFE, 4, everywhere));
    EXPECT_FALSE(hostmem::lies_in_image(0xFFFFFFFF, 2, everywhere));
    EXPECT_FALSE(hostmem::lies_in_image(0x00748745, 0, everywhere));
}

// A page that is reserved but not committed cannot be opened: the access is
// skipped (touching it would fault) and no restore follows.
TEST(FailedOpening, MakesOneCallAndNoAccess) {
    Page reserved(PAGE_NOACCESS, MEM_RESERVE);
    const PosingAsHostImage image(reserved.at(0), Page::kSize);
    recording::clear();

    hostmem::write_host<std::uint32_t>(reserved.at(0x745), 0x00B43014);
    auto calls = protection_calls(recording::take());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].succeeded);

    EXPECT_EQ(hostmem::read_host<std::uint8_t>(reserved.at(0x20)), 0);
    calls = recording::take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].succeeded);
}

TEST(ScopedUnprotect, RecordsWhatItOpened) {
    Page page(PAGE_READONLY);
    const hostmem::ScopedUnprotect guard(page.at(8), 4);
    EXPECT_TRUE(guard.opened);
    EXPECT_EQ(guard.previous_protection, static_cast<std::uint32_t>(PAGE_READONLY));
    EXPECT_EQ(page.protection(), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
}

}  // namespace
