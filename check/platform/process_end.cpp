#include "check/platform/process_end.h"

#include <windows.h>

namespace check {

void end_process(int status) {
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace check
