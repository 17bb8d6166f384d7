// Memory of other owners over the patch site: a private block at each of
// several protections, a writable view of a file, and the code of another
// module. Each lies in the 64 KB block at 0x00740000, which
// foreign_site_launcher reserves in foreign_host before the host starts.
// The block stays reserved between scenarios, so that nothing else of the
// process (a heap growing, say) settles there, and each scenario's memory
// takes it in turn.

#include <windows.h>

#include <gtest/gtest.h>

#include "foreign_site.h"
#include "tests/support/protection_names.h"

namespace foreign_site {
namespace {

bool block_reserved() {
    MEMORY_BASIC_INFORMATION info{};
    return VirtualQuery(reinterpret_cast<const void*>(kBlock), &info, sizeof info) != 0 &&
           info.State == MEM_RESERVE && reinterpret_cast<std::uintptr_t>(info.AllocationBase) == kBlock &&
           info.RegionSize == kBlockSize;
}

void* block() {
    return reinterpret_cast<void*>(kBlock);
}

// Fails the current test unless the whole stretch lies in memory of `type`
// allocated at the block.
void assert_placed(DWORD type) {
    for (std::uintptr_t address : {kStretchBegin, kStretchBegin + kStretchSize - 1}) {
        const Region region = region_at(address);
        ASSERT_EQ(region.type, type);
        ASSERT_EQ(region.allocation_base, kBlock);
    }
}

// Each scenario takes the block from the reservation and gives it back.
class PlacedAtTheSite : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(block_reserved()) << "the host was not started through foreign_site_launcher, "
                                         "or the block was not given back";
        ASSERT_NE(VirtualFree(block(), 0, MEM_RELEASE), 0);
    }
    void TearDown() override {
        EXPECT_EQ(VirtualAlloc(block(), kBlockSize, MEM_RESERVE, PAGE_NOACCESS), block())
            << "something else took the block meanwhile";
    }
};

class Allocation {
public:
    explicit Allocation(void* address) : address_(address) {}
    ~Allocation() {
        if (address_ != nullptr) {
            VirtualFree(address_, 0, MEM_RELEASE);
        }
    }
    Allocation(const Allocation&) = delete;
    Allocation& operator=(const Allocation&) = delete;
    std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(address_); }

private:
    void* address_;
};

// A private block, filled and then given the row's protection.
class PrivateBlock : public PlacedAtTheSite, public testing::WithParamInterface<DWORD> {};

TEST_P(PrivateBlock, IsLeftAlone) {
    const Allocation memory(VirtualAlloc(block(), kBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_EQ(memory.address(), kBlock);
    ASSERT_NO_FATAL_FAILURE(assert_placed(MEM_PRIVATE));
    fill_pattern();
    DWORD was = 0;
    ASSERT_NE(VirtualProtect(block(), kBlockSize, GetParam(), &was), 0);
    const SiteState placed = site_state();
    ASSERT_EQ(placed.bytes, pattern());
    ASSERT_EQ(placed.protection, GetParam());

    expect_load_leaves_site_alone();
}

INSTANTIATE_TEST_SUITE_P(Protections, PrivateBlock,
                         testing::Values(PAGE_READWRITE, PAGE_READONLY, PAGE_EXECUTE_READ,
                                         PAGE_EXECUTE_READWRITE, PAGE_NOACCESS),
                         protection_names::param_name);

// Owns a platform handle or module and gives it back when it ends.
template <typename T>
class Owned {
public:
    using Release = BOOL(WINAPI*)(T);
    Owned(T value, Release release) : value_(value), release_(release) {}
    ~Owned() {
        if (value_ != nullptr && value_ != INVALID_HANDLE_VALUE) {
            release_(value_);
        }
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T get() const { return value_; }

private:
    T value_;
    Release release_;
};

class View {
public:
    explicit View(void* address) : address_(address) {}
    ~View() { unmap(); }
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(address_); }
    bool unmap() {
        void* address = address_;
        address_ = nullptr;
        return address == nullptr || UnmapViewOfFile(address) != 0;
    }

private:
    void* address_;
};

// A temporary file, gone when its handle closes.
HANDLE create_temporary_file() {
    char directory[MAX_PATH];
    char path[MAX_PATH];
    if (GetTempPathA(sizeof directory, directory) == 0 || GetTempFileNameA(directory, "fsv", 0, path) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::vector<unsigned char> read_file(HANDLE file, DWORD offset, DWORD size) {
    std::vector<unsigned char> bytes(size);
    DWORD read = 0;
    if (SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        ReadFile(file, bytes.data(), size, &read, nullptr) == 0) {
        read = 0;
    }
    bytes.resize(read);
    return bytes;
}

// A view of a file that the host writes its data through, mapped for
// writing and, in the second row, for execution as well, where the
// platform would grant the plugin an opening: the plugin's load changes
// neither the view nor, once it is written back, the file.
struct ViewRow {
    const char* name;
    DWORD section_protection;
    DWORD access;
    DWORD view_protection;
};

class FileView : public PlacedAtTheSite, public testing::WithParamInterface<ViewRow> {};

TEST_P(FileView, IsLeftAloneInMemoryAndOnDisk) {
    const ViewRow& row = GetParam();
    const Owned<HANDLE> file(create_temporary_file(), CloseHandle);
    ASSERT_NE(file.get(), INVALID_HANDLE_VALUE);
    const Owned<HANDLE> mapping(
        CreateFileMappingA(file.get(), nullptr, row.section_protection, 0, kBlockSize, nullptr), CloseHandle);
    ASSERT_NE(mapping.get(), nullptr);
    View view(MapViewOfFileEx(mapping.get(), row.access, 0, 0, kBlockSize, block()));
    ASSERT_EQ(view.address(), kBlock);
    ASSERT_NO_FATAL_FAILURE(assert_placed(MEM_MAPPED));
    fill_pattern();
    const SiteState placed = site_state();
    ASSERT_EQ(placed.bytes, pattern());
    ASSERT_EQ(placed.protection, row.view_protection);

    expect_load_leaves_site_alone();

    EXPECT_NE(FlushViewOfFile(block(), kBlockSize), 0);
    EXPECT_TRUE(view.unmap());
    EXPECT_EQ(read_file(file.get(), kStretchBegin - kBlock, kStretchSize), pattern());
}

INSTANTIATE_TEST_SUITE_P(Access, FileView,
                         testing::Values(ViewRow{"WRITE", PAGE_READWRITE, FILE_MAP_WRITE, PAGE_READWRITE},
                                         ViewRow{"WRITE_EXECUTE", PAGE_EXECUTE_READWRITE,
                                                 FILE_MAP_WRITE | FILE_MAP_EXECUTE, PAGE_EXECUTE_READWRITE}),
                         [](const testing::TestParamInfo<ViewRow>& param) {
                             return std::string(param.param.name);
                         });

// site_code.cpp's function at 0x00748744 and what it returns.
constexpr std::uintptr_t kSiteCodeAddress = kSite - 1;
constexpr std::uint32_t kSiteCodeValue = 0x13572468;
const unsigned char kSiteCode[] = {0xB8, 0x68, 0x24, 0x57, 0x13, 0xC3};

// Another module's code over the site: the plugin's load leaves its bytes
// and protection alone, and the function still returns its own value.
TEST_F(PlacedAtTheSite, AnotherModulesCodeIsLeftAloneAndStillWorks) {
    const std::string path = environment("VASPERINE_SITE_CODE");
    const Owned<HMODULE> module(LoadLibraryA(path.c_str()), FreeLibrary);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(module.get()), kBlock) << path;
    ASSERT_NO_FATAL_FAILURE(assert_placed(MEM_IMAGE));
    using SiteCode = std::uint32_t (*)();
    const auto site_code =
        reinterpret_cast<SiteCode>(reinterpret_cast<void*>(GetProcAddress(module.get(), "site_code")));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(site_code), kSiteCodeAddress);
    const SiteState placed = site_state();
    const auto code = placed.bytes.begin() + static_cast<std::ptrdiff_t>(kSiteCodeAddress - kStretchBegin);
    ASSERT_EQ(std::vector<unsigned char>(code, code + sizeof kSiteCode),
              std::vector<unsigned char>(std::begin(kSiteCode), std::end(kSiteCode)));
    ASSERT_EQ(placed.protection, static_cast<DWORD>(PAGE_EXECUTE_READ));
    ASSERT_EQ(site_code(), kSiteCodeValue);

    expect_load_leaves_site_alone();
    EXPECT_EQ(site_code(), kSiteCodeValue);
}

}  // namespace
}  // namespace foreign_site
