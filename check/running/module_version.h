#pragma once

// What a loaded module's version resource says of it, read from the module
// as the process holds it rather than from the file now at its path, which
// may have been replaced since it was loaded.

#include "check/platform/processes.h"
#include "check/program/version_resource.h"
#include "check/running/opened_process.h"

namespace check {

// The facts of the module's version resource. False with `fault` when a
// read of the process failed; a module without a resource, or whose
// headers or resource directory point outside it, gives no facts.
bool module_version(const OpenedProcess& process, const ModuleEntry& module, VersionFacts& facts,
                    ReadFault& fault);

}  // namespace check
