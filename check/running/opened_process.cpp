/*
 * Reads through the kept blocks; only a failed read waits to learn whether the process ended.
 */
#include "check/running/opened_process.h"

namespace check {

bool OpenedProcess::read(std::uintptr_t address, void* out, std::size_t size, ReadFault& fault) const {
    unsigned long error = 0;
    if (memory_.read(address, out, size, error)) {
        return true;
    }
    fault = this->fault(error);
    return false;
}

}  // namespace check
