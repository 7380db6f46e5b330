#include "core/library/SongNode.h"

#include <unordered_set>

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
    std::unordered_set<std::string> present;
    for (const std::string& name : partFiles)
        present.insert(lowerCased(name));
    std::vector<InstrumentPart> result;
    for (const InstrumentPart& part : meta.parts) {
        // A stored name that is not one plain component never names a file in the folder.
        if (!FileNaming::isPlainComponent(part.file)) continue;
        if (present.contains(lowerCased(part.file))) result.push_back(part);
    }
    return result;
}

}  // namespace cadrillo
