/*
 * Implements the hostmem::platform functions over Win32 and appends one record for each call to a
 * shared list, which tests empty with take(). Settings held in atomics change two answers: the
 * image base can be faked and delayed, and a chosen address range can pass as part of the main
 * image. The mutex covers only the list, so no thread holds it while it sleeps or calls Win32.
 */
#include "recording_platform.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "hostmem/platform.h"

namespace recording {
namespace {

std::mutex g_mutex;
std::vector<Record> g_records;
std::atomic<std::uintptr_t> g_fake_base{0};
std::atomic<unsigned> g_delay_ms{0};
std::atomic<std::uintptr_t> g_posing_begin{0};
std::atomic<std::size_t> g_posing_size{0};

void add(const Record& record) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_records.push_back(record);
}

}  // namespace

std::vector<Record> take() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<Record> taken;
    // Swapping under the lock empties the list and hands over its records in one step, so a record
    // added by another thread lands in this batch or the next.
    taken.swap(g_records);
    return taken;
}

void clear() {
    take();
}

void fake_image_base(std::uintptr_t base, unsigned delay_ms) {
    g_fake_base = base;
    g_delay_ms = delay_ms;
}

void pose_as_host_image(std::uintptr_t begin, std::size_t size) {
    g_posing_begin = begin;
    g_posing_size = size;
}

std::size_t count(const std::vector<Record>& records, Call call) {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [call](const Record& r) { return r.call == call; }));
}

}  // namespace recording

namespace hostmem::platform {

bool change_protection(std::uintptr_t address, std::size_t size, std::uint32_t new_protection,
                       std::uint32_t& previous) {
    DWORD old = 0;
    const bool ok = VirtualProtect(reinterpret_cast<void*>(address), size, new_protection, &old) != 0;
    // On failure `previous` keeps the caller's value; the record is added either way.
    if (ok) {
        previous = old;
    }
    recording::add({recording::Call::change_protection, address, size, new_protection, ok});
    return ok;
}

namespace {

// Shared with image_holding(), which thereby gets the faked base too, without the delay or an
// extra host_image_base record.
std::uintptr_t current_image_base() {
    const std::uintptr_t base = recording::g_fake_base;
    return base != 0 ? base : reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
}

}  // namespace

std::uintptr_t host_image_base() {
    if (const unsigned delay = recording::g_delay_ms; delay != 0) {
        Sleep(delay);
    }
    const std::uintptr_t base = current_image_base();
    recording::add({recording::Call::host_image_base, base, 0, 0, true});
    return base;
}

std::uintptr_t image_holding(std::uintptr_t address) {
    recording::add({recording::Call::image_holding, address, 0, 0, true});
    // One unsigned comparison tests both ends. With begin 0x5000 and size 0x1000, 0x5FFF gives
    // 0xFFF and matches, while 0x4FFF wraps to a huge value and does not. A size of 0 matches
    // nothing.
    if (address - recording::g_posing_begin < recording::g_posing_size) {
        return current_image_base();
    }
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof region) == 0 ||
        region.State != MEM_COMMIT || region.Type != MEM_IMAGE) {
        return 0;
    }
    // For a mapped image the allocation base is the module's base address.
    return reinterpret_cast<std::uintptr_t>(region.AllocationBase);
}

void yield_thread() {
    SwitchToThread();
    recording::add({recording::Call::yield_thread, 0, 0, 0, true});
}

}  // namespace hostmem::platform
