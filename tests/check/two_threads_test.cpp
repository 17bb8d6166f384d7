// The check's second thread runs code compiled for a stack aligned to 16
// bytes, which the search's 16-byte values need, on a thread that Windows
// starts with its stack aligned to 4 bytes only. Wine aligns a new
// thread's stack itself, so the entry is also called here on a stack
// misaligned as Windows leaves it.

#include "check/platform/two_threads.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// How far the stack of its caller lay from a multiple of 16 bytes at the
// call: 0 where the caller's code keeps the alignment that it was compiled
// for.
extern "C" unsigned caller_stack_misalignment();
asm(R"(
    .text
    .globl _caller_stack_misalignment
_caller_stack_misalignment:
    lea 4(%esp), %eax
    and $15, %eax
    ret
)");

// Calls entry(parameter) with the stack `offset` bytes (0, 4, 8 or 12)
// short of a multiple of 16 at the call, as a thread's start may find it.
using Entry = __attribute__((stdcall)) unsigned long (*)(void*);
extern "C" unsigned long call_with_stack_offset(Entry entry, void* parameter, unsigned offset);
asm(R"(
    .text
    .globl _call_with_stack_offset
_call_with_stack_offset:
    push %ebp
    mov %esp, %ebp
    and $-16, %esp
    sub 16(%ebp), %esp
    sub $12, %esp
    push 12(%ebp)
    call *8(%ebp)
    mov %ebp, %esp
    pop %ebp
    ret
)");

struct Seen {
    std::atomic<unsigned> misaligned_calls{0};
    std::atomic<unsigned> calls{0};
};

void record(void* context) {
    auto& seen = *static_cast<Seen*>(context);
    seen.calls += 1;
    if (caller_stack_misalignment() != 0) {
        seen.misaligned_calls += 1;
    }
}

TEST(TwoThreads, TheSecondThreadRunsOnAStackAlignedTo16Bytes) {
    Seen seen;
    auto work = [&seen] { record(&seen); };
    check::run_on_two_threads(work);
    EXPECT_EQ(seen.calls.load(), 2U);
    EXPECT_EQ(seen.misaligned_calls.load(), 0U);
}

TEST(TwoThreads, TheEntryAlignsAStackThatThePlatformLeftAlignedTo4Bytes) {
    for (const unsigned offset : {0U, 4U, 8U, 12U}) {
        Seen seen;
        call_with_stack_offset(check::detail::thread_entry, new check::detail::ThreadStart{record, &seen},
                               offset);
        EXPECT_EQ(seen.calls.load(), 1U) << "with the stack " << offset << " bytes off";
        EXPECT_EQ(seen.misaligned_calls.load(), 0U) << "with the stack " << offset << " bytes off";
    }
}

}  // namespace
