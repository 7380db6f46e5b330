#pragma once

// What every package record (project, album, song) gives: the name of its record
// file, the extension of its folder, an id, a title, an optional art file, and a
// constructor from an id and a title with every other field at its default.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/RecordCoding.h"
#include "core/model/UUID.h"

namespace cadrillo {

template <class T>
concept PackageMeta = JSONRecord<T> && std::equality_comparable<T> &&
    std::constructible_from<T, UUID, std::string> && requires(T& t) {
    { T::fileName } -> std::convertible_to<std::string_view>;
    { T::folderExtension } -> std::convertible_to<std::string_view>;
    { t.id } -> std::convertible_to<UUID>;
    { t.title } -> std::convertible_to<std::string>;
    { t.artFile } -> std::convertible_to<std::optional<std::string>>;
};

}  // namespace cadrillo
