#pragma once

// The default texts of new packages.

#include <string>
#include <string_view>
#include <vector>

namespace cadrillo {

// One "- [ ] " + item + line feed per item; the empty text for no items.
std::string checklistMarkdown(const std::vector<std::string_view>& items);

namespace Defaults {

// Each is built once, on first use.
const std::string& songChecklist();
const std::string& albumChecklist();

}  // namespace Defaults

}  // namespace cadrillo
