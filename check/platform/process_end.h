#pragma once

// How the check ends once its report is written.

namespace check {

// Ends the process with `status` at once. The C runtime's own exit has Wine
// look for a managed runtime's DLL along the DLL search path, the game's
// folder first: in a folder of many thousand files, a listing as long as
// the check's own. The check writes its output straight to the platform,
// with nothing buffered, and leaves nothing for the runtime to do at exit.
[[noreturn]] void end_process(int status);

}  // namespace check
