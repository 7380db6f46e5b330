#pragma once

// A package export waiting for the user to choose where it goes.

#include <filesystem>
#include <string>

#include "core/model/UUID.h"

namespace cadrillo {

struct PackageExportRequest {
    UUID id;
    std::filesystem::path url;  // the package folder
    std::string name;

    friend bool operator==(const PackageExportRequest&, const PackageExportRequest&) = default;
};

}  // namespace cadrillo
