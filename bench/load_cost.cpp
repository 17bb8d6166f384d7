// Measures, in one host process that owns the plugin's sites:
//   1. loading and unloading Vasperine.asi against a bare DLL (no runtime,
//      no imports: the platform's floor for loading a DLL) and against an
//      empty DLL with this toolchain's language runtime, in rounds that
//      take the three files in turn;
//   2. the attach work itself (identification, probe, patch) against its
//      floor: the same platform calls and the same store made directly;
//   3. the file's size, against the bound it must keep and the empty DLL.
// Run as: site_host bench.dll <Vasperine.asi> <bare.dll> <empty.dll>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/clock.h"
#include "bench/figures.h"
#include "hostmem/host_build.h"
#include "plugin/patches.h"
#include "samplehost/host_sites.h"

namespace {

constexpr int kRounds = 1001;
constexpr int kAttachBatch = 200;  // attach works per timed sample

double time_load(const char* path) {
    const double start = bench::now_us();
    HMODULE module = LoadLibraryA(path);
    FreeLibrary(module);
    return bench::now_us() - start;
}

volatile std::uint8_t g_sink;

// What the plugin's attach does, without the once-only guard that makes
// host_build() cheap after its first call.
void attach_work() {
    hostmem::HostBuild build{};
    build.plugin_name = "Vasperine.asi";
    hostmem::identify_host_build(build);
    g_sink = static_cast<std::uint8_t>(build.variant_mark);
    plugin::apply_patches();
}

// The least that work can cost: its check that the patch site is the host
// image's, its two protection pairs, its one-byte read and its four-byte
// store, made directly.
void attach_floor() {
    DWORD previous = 0;
    DWORD replaced = 0;
    void* probe = reinterpret_cast<void*>(host_sites::kProbeSite);
    VirtualProtect(probe, 1, PAGE_EXECUTE_READWRITE, &previous);
    g_sink = *static_cast<volatile std::uint8_t*>(probe);
    VirtualProtect(probe, 1, previous, &replaced);
    void* site = reinterpret_cast<void*>(host_sites::kPatchSite);
    MEMORY_BASIC_INFORMATION first;
    MEMORY_BASIC_INFORMATION last;
    VirtualQuery(site, &first, sizeof first);
    VirtualQuery(static_cast<char*>(site) + 3, &last, sizeof last);
    if (first.AllocationBase != GetModuleHandleA(nullptr) || last.AllocationBase != first.AllocationBase) {
        return;
    }
    VirtualProtect(site, 4, PAGE_EXECUTE_READWRITE, &previous);
    const std::uint32_t value = 0x00B43014;
    std::memcpy(site, &value, sizeof value);
    VirtualProtect(site, 4, previous, &replaced);
}

double time_batch(void (*work)()) {
    const double start = bench::now_us();
    for (int i = 0; i < kAttachBatch; ++i) {
        work();
    }
    return (bench::now_us() - start) / kAttachBatch;
}

long file_size(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) == 0) {
        return -1;
    }
    return static_cast<long>(data.nFileSizeLow);
}

}  // namespace

// One file under measurement and the load+unload times it took.
struct Subject {
    const char* path;
    std::vector<double> loads;
};

extern "C" __declspec(dllexport) int site_main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench <Vasperine.asi> <bare.dll> <empty.dll>\n");
        return 2;
    }
    Subject plugin{argv[1], {}};
    Subject bare{argv[2], {}};
    Subject empty{argv[3], {}};
    Subject* subjects[] = {&plugin, &bare, &empty};

    // Each round starts with the next file in turn, so that drift in the
    // machine's speed falls on all of them alike.
    for (Subject* subject : subjects) {
        time_load(subject->path);
    }
    constexpr int kSubjects = 3;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kSubjects; ++i) {
            Subject* subject = subjects[(round + i) % kSubjects];
            subject->loads.push_back(time_load(subject->path));
        }
    }

    // The host poses as a build whose identification includes the probe.
    const host_sites::EntryKey probed_build(0x00824570);
    std::vector<double> work;
    std::vector<double> floor;
    for (int round = 0; round < kRounds; ++round) {
        work.push_back(time_batch(attach_work));
        floor.push_back(time_batch(attach_floor));
    }

    std::printf("%d rounds; medians, and spread as interquartile range over median\n", kRounds);
    bench::print_comparison("load+unload: Vasperine vs bare", "us", plugin.loads, bare.loads, 1.20);
    bench::print_comparison("load+unload: Vasperine vs empty", "us", plugin.loads, empty.loads, 1.02);
    bench::print_comparison("attach work vs its floor", "us", work, floor, 1.10);
    const long plugin_size = file_size(plugin.path);
    const long empty_size = file_size(empty.path);
    constexpr long kSizeBound = 6 * 1024;
    std::printf("%-*s %8ld bytes, bound %ld bytes  %s\n", bench::kNameWidth, "file size: Vasperine",
                plugin_size, kSizeBound, plugin_size <= kSizeBound ? "met" : "NOT MET");
    std::printf("%-*s %8ld bytes vs %8ld bytes  ratio %.3f  goal <= 1.50  %s\n", bench::kNameWidth,
                "file size: Vasperine vs empty", plugin_size, empty_size,
                double(plugin_size) / double(empty_size),
                plugin_size * 2 <= empty_size * 3 ? "met" : "NOT MET");
    return 0;
}
