/*
 * Both recorders pass calls on through pointers to the real functions and, while recording is on,
 * note them in globals that the Watch getters copy out. The constructor redirects the exports,
 * stores the originals, then clears the old results and starts recording; the destructor stops
 * recording before it drops the redirects. The state lives outside Watch because a module bound to
 * the recorders can still call them once the watch is gone.
 */
#include "platform_watch.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "export_redirect.h"

namespace platform_watch {
namespace {

using VirtualProtectFn = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD, PDWORD);
using GetModuleHandleAFn = HMODULE(WINAPI*)(LPCSTR);

// Set by the first watch and kept: modules bound to the recorders call them
// for as long as they stay loaded.
std::atomic<VirtualProtectFn> g_virtual_protect{nullptr};
std::atomic<GetModuleHandleAFn> g_get_module_handle{nullptr};

// Guards the four variables below. The two function pointers above are atomics and are read
// without it.
std::mutex g_mutex;
bool g_recording = false;
Opening g_opening = Opening::granted;
std::vector<ProtectCall> g_protect_calls;
std::size_t g_module_handle_calls = 0;

BOOL WINAPI recording_virtual_protect(LPVOID address, SIZE_T size, DWORD protection, PDWORD previous) {
    std::unique_lock<std::mutex> lock(g_mutex);
    const bool recording = g_recording;
    // All three conditions must hold. Under Opening::refused a request for PAGE_EXECUTE_READWRITE
    // fails without reaching the platform, while one for PAGE_EXECUTE_READ still goes through.
    const bool refuse = recording && g_opening == Opening::refused && protection == PAGE_EXECUTE_READWRITE;
    lock.unlock();
    BOOL result = FALSE;
    if (refuse) {
        SetLastError(ERROR_ACCESS_DENIED);
    } else {
        result = g_virtual_protect.load()(address, size, protection, previous);
    }
    // Added after the call, so that the entry can hold its result; a refused request is listed
    // too, with FALSE.
    if (recording) {
        lock.lock();
        g_protect_calls.push_back({reinterpret_cast<std::uintptr_t>(address), size, protection, result});
    }
    return result;
}

HMODULE WINAPI recording_get_module_handle(LPCSTR name) {
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        if (g_recording) {
            ++g_module_handle_calls;
        }
    }
    return g_get_module_handle.load()(name);
}

struct Redirects {
    export_redirect::Redirect virtual_protect;
    export_redirect::Redirect get_module_handle;
};
std::unique_ptr<Redirects> g_redirects;

}  // namespace

Watch::Watch(Opening opening) {
    HMODULE kernel32 = GetModuleHandleA("KERNEL32.dll");
    g_redirects.reset(
        new Redirects{{kernel32, "VirtualProtect", reinterpret_cast<void*>(recording_virtual_protect)},
                      {kernel32, "GetModuleHandleA", reinterpret_cast<void*>(recording_get_module_handle)}});
    if (g_virtual_protect.load() == nullptr) {
        g_virtual_protect = reinterpret_cast<VirtualProtectFn>(g_redirects->virtual_protect.original());
        g_get_module_handle = reinterpret_cast<GetModuleHandleAFn>(g_redirects->get_module_handle.original());
    }
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_protect_calls.clear();
    g_module_handle_calls = 0;
    g_opening = opening;
    // active() takes no lock, so it can be called with g_mutex held. If either export was not
    // redirected, recording stays off and both results stay empty.
    g_recording = active();
}

Watch::~Watch() {
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        g_recording = false;
    }
    g_redirects.reset();
}

bool Watch::active() const {
    return g_redirects != nullptr && g_redirects->virtual_protect.active() &&
           g_redirects->get_module_handle.active() && g_virtual_protect.load() != nullptr &&
           g_get_module_handle.load() != nullptr;
}

std::vector<ProtectCall> Watch::protect_calls() const {
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_protect_calls;
}

std::size_t Watch::module_handle_calls() const {
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_module_handle_calls;
}

std::vector<ProtectCall> Watch::protect_calls_touching(std::uintptr_t begin, std::size_t size) const {
    std::vector<ProtectCall> touching;
    for (const ProtectCall& call : protect_calls()) {
        // Both ranges are half-open, so ranges that merely meet do not touch. With begin 0x1000
        // and size 4, a one-byte call at 0x1003 counts and one at 0x0FFF does not.
        if (call.address < begin + size && begin < call.address + call.size) {
            touching.push_back(call);
        }
    }
    return touching;
}

}  // namespace platform_watch
