#include "core/library/SongNode.h"

#include <algorithm>

#include "core/library/PartFiles.h"
#include "core/model/FileNaming.h"
#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// The lower-case form of the NFC form, so a name stored decomposed still finds its file.
std::string lowerCased(std::string_view name) {
    return text::lowercased(text::nfc(name));
}

}  // namespace

std::vector<Take> SongNode::takes() const {
    return TakeList::reconcile(meta.takes, takeFiles);
}

std::optional<Take> SongNode::currentTake() const {
    if (!meta.currentTakeID) return std::nullopt;
    for (Take& take : takes())
        if (take.id == *meta.currentTakeID) return std::move(take);
    return std::nullopt;
}

std::vector<InstrumentPart> SongNode::parts() const {
    std::vector<InstrumentPart> result;
    for (const InstrumentPart& part : meta.parts)
        if (hasPartFile(*this, part)) result.push_back(part);
    return result;
}

bool hasPartFile(const SongNode& song, const InstrumentPart& part) {
    // A stored name that is not one plain component never names a file in the folder.
    if (!FileNaming::isPlainComponent(part.file)) return false;
    // A file of the very name is found without folding any name: a whole library's sidebar
    // asks this of every part.
    const std::vector<std::string>& files = song.partFiles;
    if (std::find(files.begin(), files.end(), part.file) != files.end()) return true;
    const std::string wanted = lowerCased(part.file);
    return std::any_of(files.begin(), files.end(),
                       [&](const std::string& name) { return lowerCased(name) == wanted; });
}

}  // namespace cadrillo
