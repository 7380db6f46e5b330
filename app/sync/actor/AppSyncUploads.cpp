// This computer's changes sent to the service, and the refusals kept so that a file the
// service will not take is not sent again and again.

#include "app/sync/actor/AppSync.h"
#include "app/sync/actor/AppSyncSteps.h"
#include "core/sync/SyncHash.h"
#include "core/sync/SyncPath.h"

namespace cadrillo {

// Sends the planned uploads and notes the ones that are turned down. uploadAll drops the actions
// that need not or may not go now, asks the service in one request which of the remaining contents
// it lacks, then has upload run for each file. upload sends missing content before the commit that
// names it, and ends in recordSynced, in refuse or, after a conflict, in one second try or a
// merge. pending_ links the passes: what refuse writes there, uploadAll reads the next time.
void AppSync::refuse(const std::string& path, const std::string& code,
                     const std::optional<std::string>& clash, const std::string& hash,
                     std::int64_t size, const std::string& planKey) {
    // No note is made for this code, so it never makes uploadAll skip the file later.
    if (code == "not-found") return;
    const bool space = code == "space";
    if (space) sawSpaceRefusal_ = true;
    // Only a space refusal keeps the plan key, because it is the only one that uploadAll lifts
    // when the plan changes. A path has one refusal at a time: a new one replaces the old.
    pending_[path] = SyncPending{code,
                                 hash,
                                 size,
                                 std::string(SyncPath::kind(path)),
                                 space ? std::optional(planKey) : std::nullopt,
                                 clash};
}

void AppSync::uploadAll(const std::vector<SyncAction>& actions, Context& context,
                        const std::string& planKey, std::stop_token stop) {
    // These point into actions, so the caller's vector must stay unchanged until the last upload
    // has run.
    std::vector<const SyncAction*> selected;
    std::vector<std::string> hashes;
    for (const auto& action : actions) {
        if (!action.is<SyncAction::Upload>()) continue;
        const std::string& path = action.path();
        const auto entry = context.scan.entries.find(path);
        if (entry == context.scan.entries.end() || entry->second.absent) continue;
        if (const auto refusal = pending_.find(path);
            refusal != pending_.end() && refusal->second.hash == entry->second.hash) {
            const SyncPending& pending = refusal->second;
            if (pending.reason == "space") {
                // With "0/1000" noted, a pass under "0/2000" falls through and tries again. A case
                // clash never holds a file back here; other reasons hold until the file's hash
                // changes.
                if (pending.plan == planKey) continue;
            } else if (pending.reason != "case-clash") {
                continue;
            }
        }
        if (const auto retry = uploadRetry_.find(path);
            retry != uploadRetry_.end() && retry->second.after > now())
            continue;
        // A file of exactly uploadLimit bytes is refused too, before any request is made for it.
        if (entry->second.size >= uploadLimit) {
            refuse(path, "too-big", std::nullopt, entry->second.hash, entry->second.size, planKey);
            continue;
        }
        selected.push_back(&action);
        hashes.push_back(entry->second.hash);
    }
    if (selected.empty()) return;
    context.missing = outside([&] { return client_.missing(hashes, stop); });
    for (const SyncAction* action : selected) {
        const auto& upload = std::get<SyncAction::Upload>(action->value);
        perform(context, *action, stop,
                [&] { this->upload(upload.path, upload.base, context, false, planKey, stop); });
    }
}

void AppSync::upload(const std::string& path, std::optional<std::int64_t> base, Context& context,
                     bool isRetry, const std::string& planKey, std::stop_token stop) {
    const auto scanned = context.scan.entries.find(path);
    if (scanned == context.scan.entries.end() || scanned->second.absent) return;
    // A copy, because hash refers into it and must stay good through all the calls below.
    const SyncLocalEntry entry = scanned->second;
    const std::string& hash = entry.hash;
    const std::string_view kind = SyncPath::kind(path);
    // Changed since the scan: the next pass sends what is there then. Content the service
    // holds already goes up as its record alone, and where no base copy is kept of it either
    // (recordings, most of a library's bytes) the file's stamp tells that it is still what
    // the scan hashed, as it tells every scan.
    std::optional<std::string> content;
    if (context.missing.contains(hash) || kind == SyncPath::textKind ||
        kind == SyncPath::metaKind) {
        content = store_.syncRead(path, *context.files);
        if (!content || syncHash(*content) != hash) return;
    } else if (!localUnchanged(path, context)) {
        return;
    }

    if (context.missing.contains(hash)) {
        const auto refusal = outside([&] { return client_.upload(hash, *content, stop); });
        if (refusal) {
            refuse(path, *refusal, std::nullopt, hash, entry.size, planKey);
            return;
        }
        // A second file with the same content in this pass then needs only its commit.
        context.missing.erase(hash);
    }
    const SyncCommit result = outside([&] {
        return client_.commit(path, base, hash, entry.size, std::string(kind), false, stop);
    });

    if (const auto* ok = std::get_if<SyncCommit::Ok>(&result.outcome)) {
        recordSynced(path, ok->version, hash, content, context);
    } else if (const auto* conflict = std::get_if<SyncCommit::Conflict>(&result.outcome)) {
        // A second conflict ends the attempt without a record or a refusal, which keeps the retry
        // from going round without end.
        if (isRetry) return;
        const auto& current = conflict->current;
        // A deletion cannot be merged with, so the file goes up on top of it, with the deleted
        // record's version as its base, or with no base where the service has no record.
        if (!current || current->deleted) {
            const auto version = current ? std::optional(current->version) : std::nullopt;
            return this->upload(path, version, context, true, planKey, stop);
        }
        if (current->hash == hash) {
            recordSynced(path, current->version, hash, content, context);
            return;
        }
        RemoteFile record = *current;
        record.path = SyncPath::nfc(record.path);
        // The merge must see the record that caused the conflict, not the older one the plan was
        // made from.
        context.remote[path] = std::move(record);
        context.updated.erase(path);
        return merge(path, context, true, planKey, stop);
    } else {
        const auto& refused = std::get<SyncCommit::Refused>(result.outcome);
        refuse(path, refused.error, refused.clash, hash, entry.size, planKey);
    }
}

}  // namespace cadrillo
