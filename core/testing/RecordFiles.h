#pragma once

// Package records written by hand, as the library's writer writes them, for tests and
// benchmarks that lay out a library folder themselves.

#include <filesystem>
#include <string>

#include "core/model/LibraryJSON.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

template <class Meta>
std::string encodedRecord(const Meta& meta) {
    return makeLibraryJSONEncoder().encode(meta.toJSON());
}

// The folder named `name` in the parent with the extension of the record's packages.
template <class Meta>
std::filesystem::path packageFolder(const std::filesystem::path& parent, const std::string& name) {
    return parent / (name + "." + std::string(Meta::folderExtension));
}

// The record's file in the folder, the folder made when missing.
template <class Meta>
void writeRecord(const std::filesystem::path& folder, const Meta& meta) {
    writeFile(folder / Meta::fileName, encodedRecord(meta));
}

}  // namespace cadrillo::testsupport
