/*
 * Pairs each kind of session failure with its fixed sentence; a refusal instead brings its own
 * text.
 */
#include "core/multitrack/DAWError.h"

namespace cadrillo {

DAWError DAWError::unreadableClip(const UUID& clip) {
    return DAWError(Kind::unreadableClip, "This clip's file couldn't be read.", clip);
}

// Equality compares this message for refusals alone, so changing its wording makes two refusals
// differ.
DAWError DAWError::refused(std::string message) {
    return DAWError(Kind::refused, message);
}

DAWError DAWError::unreadable() {
    return DAWError(Kind::unreadable,
                    "This session couldn't be read, so Cadrillo won't change it.");
}

DAWError DAWError::missing() {
    return DAWError(Kind::missing, "This session isn't there any more.");
}

DAWError DAWError::tooMany() {
    return DAWError(Kind::tooMany, "There are too many lanes or clips in this session.");
}

}  // namespace cadrillo
