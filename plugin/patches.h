#pragma once

namespace plugin {

// Writes every patch of the plugin's built-in patch set into the host, in
// list order.
void apply_patches();

}  // namespace plugin
