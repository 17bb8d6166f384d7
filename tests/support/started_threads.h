#pragma once

// Lets a test program end only once no thread of it is still starting.
//
// 32-bit Wine can crash in itself, with a segmentation fault of the whole
// process, when a process ends while one of its threads is still in its
// start-up, before that thread has run any of the program's code. A test
// program meets this when it ends soon after starting a thread that it
// does not join: GoogleTest starts one the first time a thread uses its
// per-thread state (a SCOPED_TRACE, a failure), a watcher that waits for
// that thread's end, and a short test program returns a few milliseconds
// later. On a loaded machine the watcher may not have got going by then.

namespace started_threads {

// Waits until every thread of the process, but the caller and those that
// were running before this module was loaded, has got through its
// start-up (its attach notifications have reached this module) or ended.
void wait_until_started();

}  // namespace started_threads
