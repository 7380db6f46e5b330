#pragma once

// One step of a sync pass for one path. The path is the NFC form, not the one found
// on disk.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/sync/SyncedFile.h"

namespace cadrillo {

struct SyncAction {
    // Send the local file; `base` is the service version it replaces, none for a path
    // new to the service.
    struct Upload {
        std::string path;
        std::optional<std::int64_t> base;
        friend bool operator==(const Upload&, const Upload&) = default;
    };
    // Fetch that service version into the library.
    struct Download {
        std::string path;
        std::int64_t version = 0;
        friend bool operator==(const Download&, const Download&) = default;
    };
    // Remove the local file: it was deleted on the service.
    struct DeleteLocal {
        std::string path;
        friend bool operator==(const DeleteLocal&, const DeleteLocal&) = default;
    };
    // Delete the path on the service, based on that version.
    struct DeleteRemote {
        std::string path;
        std::int64_t base = 0;
        friend bool operator==(const DeleteRemote&, const DeleteRemote&) = default;
    };
    // Both sides changed: merge the local file with that service version.
    struct Merge {
        std::string path;
        std::int64_t remoteVersion = 0;
        friend bool operator==(const Merge&, const Merge&) = default;
    };
    // Both sides hold the same content already: record it as agreed.
    struct Adopt {
        std::string path;
        SyncedFile record;
        friend bool operator==(const Adopt&, const Adopt&) = default;
    };
    // Both sides dropped the path: remove its agreed record.
    struct Forget {
        std::string path;
        friend bool operator==(const Forget&, const Forget&) = default;
    };

    std::variant<Upload, Download, DeleteLocal, DeleteRemote, Merge, Adopt, Forget> value;

    static SyncAction upload(std::string path, std::optional<std::int64_t> base) {
        return {Upload{std::move(path), base}};
    }
    static SyncAction download(std::string path, std::int64_t version) {
        return {Download{std::move(path), version}};
    }
    static SyncAction deleteLocal(std::string path) { return {DeleteLocal{std::move(path)}}; }
    static SyncAction deleteRemote(std::string path, std::int64_t base) {
        return {DeleteRemote{std::move(path), base}};
    }
    static SyncAction merge(std::string path, std::int64_t remoteVersion) {
        return {Merge{std::move(path), remoteVersion}};
    }
    static SyncAction adopt(std::string path, SyncedFile record) {
        return {Adopt{std::move(path), std::move(record)}};
    }
    static SyncAction forget(std::string path) { return {Forget{std::move(path)}}; }

    const std::string& path() const {
        return std::visit([](const auto& a) -> const std::string& { return a.path; }, value);
    }
    template <class Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    friend bool operator==(const SyncAction&, const SyncAction&) = default;
};

}  // namespace cadrillo
