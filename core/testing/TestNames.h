#pragma once

// The names the engine's tests use unqualified, brought into the engine's namespace once
// instead of at the top of every test file: a test file that says
// `using namespace cadrillo;` (or lives in that namespace) has them all.

#include <chrono>
#include <filesystem>

#include "core/testing/TempDir.h"

namespace cadrillo {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::folderEntryNames;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

}  // namespace cadrillo
