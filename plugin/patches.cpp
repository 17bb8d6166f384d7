/*
 * Applies the built-in patch table through the image-checked host write.
 */
#include "patches.h"

#include "hostmem/protect.h"

namespace plugin {

void apply_patches() {
    for (const Patch& patch : kPatches) {
        hostmem::write_host(patch.address, patch.value);
    }
}

}  // namespace plugin
