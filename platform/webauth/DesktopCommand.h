#pragma once

// Runs a desktop tool (xdg-open, xdg-mime) found on the PATH with these arguments,
// without a shell and with its output dropped; true when it exits with 0.

#include <string>
#include <vector>

namespace cadrillo {

bool runDesktopCommand(const std::vector<std::string>& arguments);

}  // namespace cadrillo
