#pragma once

// What a user is told when some of Cadrillo's own files are missing: what is missing, and
// that the installation, not anything of theirs, is at fault. Where the files were looked
// for goes to the log only.

#include <string>
#include <string_view>

namespace cadrillo {

// `missing` completes "its … missing", e.g. "note finder is".
inline std::string incompleteInstallationMessage(std::string_view missing) {
    return "Cadrillo's installation is incomplete: its " + std::string(missing) +
           " missing. Install Cadrillo again.";
}

}  // namespace cadrillo
