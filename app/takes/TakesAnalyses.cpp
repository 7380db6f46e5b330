// The takes' waveforms and tempo estimates: held in memory, cached on disk, made in the
// background.

#include <QStandardPaths>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/TakeAnalysisCache.h"
#include "core/library/SongNode.h"
#include "core/model/FileNaming.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

namespace fs = std::filesystem;

// None for a stored name that is no plain file name: such a take has no file to read.
std::optional<fs::path> takeFile(const Take& take, const SongNode& song) {
    const fs::path folder = song.takesFolder();
    if (auto found = FileNaming::resolveStoredName(folder, take.file)) return found;
    return FileNaming::joinStoredName(folder, take.file);
}

struct CacheRead {
    std::optional<fs::path> file;
    std::optional<TakeAnalysis> cached;
    std::optional<FileStamp> stamp;
};

struct AnalysisResult {
    std::optional<TakeAnalysis> analysis;
    std::optional<FileStamp> failedStamp;
};

}  // namespace

std::shared_ptr<const TakeAnalysisCache> TakesModel::makeAnalysisCache() {
    return std::make_shared<const TakeAnalysisCache>(
        fs::path(
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()) /
        "Cadrillwork" / "Takes");
}

std::optional<TakeAnalysis> TakesModel::ensureAnalysis(const Take& take, const SongNode& song) {
    if (const auto held = analyses_.find(take.id); held != analyses_.end()) return held->second;
    // The cache is read on the pool, and an analysis starts only when it holds none.
    if (!cacheReads_.insert(take.id).second) return std::nullopt;
    runInBackground(
        model_.pool(), this, TaskPriority::userInitiated,
        [cache = cache_, take, song]() {
            CacheRead read;
            read.file = takeFile(take, song);
            if (!read.file) return read;
            read.cached = cache->load(take.id, *read.file);
            if (!read.cached) read.stamp = TakeAnalysisCache::stamp(*read.file);
            return read;
        },
        [this, take, song](Outcome<CacheRead> read) {
            cacheReads_.erase(take.id);
            if (!read.value || !read.value->file) return;
            if (read.value->cached) {
                // Whatever came meanwhile is at least as new as the cache.
                if (analyses_.emplace(take.id, std::move(*read.value->cached)).second)
                    emit analysesChanged();
                return;
            }
            if (const auto failed = failedAnalyses_.find(take.id);
                failed != failedAnalyses_.end() && read.value->stamp == failed->second)
                return;
            startAnalysis(take, song, take.imported || !take.bpm);
        });
    return std::nullopt;
}

void TakesModel::startAnalysis(const Take& take, const SongNode& song, bool withTempo) {
    if (analyzing_.contains(take.id)) return;
    if (const auto held = analyses_.find(take.id);
        held != analyses_.end() && (!withTempo || held->second.tempo))
        return;
    const auto file = takeFile(take, song);
    if (!file) return;
    analyzing_.insert(take.id);
    emit analyzingChanged();
    runInBackground(
        model_.pool(), this, TaskPriority::utility,
        [cache = cache_, id = take.id, file = *file, withTempo] {
            AnalysisResult result;
            try {
                result.analysis = TakeAnalysis::analyze(file, withTempo, SystemAudioFileOpener());
            } catch (const std::exception&) {
                // A take that can't be read simply has no analysis; its stamp keeps it
                // from being read again until it changes.
            }
            if (result.analysis)
                cache->save(*result.analysis, id, file);
            else
                result.failedStamp = TakeAnalysisCache::stamp(file);
            return result;
        },
        [this, id = take.id](Outcome<AnalysisResult> outcome) {
            analyzing_.erase(id);
            emit analyzingChanged();
            if (!outcome.value) return;
            if (auto& analysis = outcome.value->analysis) {
                const auto held = analyses_.find(id);
                if (held == analyses_.end() || held->second != *analysis) {
                    analyses_.insert_or_assign(id, std::move(*analysis));
                    emit analysesChanged();
                }
            }
            if (outcome.value->failedStamp)
                failedAnalyses_.insert_or_assign(id, *outcome.value->failedStamp);
            else
                failedAnalyses_.erase(id);
        });
}

}  // namespace cadrillo
