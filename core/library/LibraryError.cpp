/*
 * Builds the sentence the user sees for each refusal of the library. A named factory picks the
 * kind and passes the title or file name to the private constructor, which has message put the
 * sentence together, hands it to UserError and then stores the parts. The wording lives in one
 * switch, so a new kind needs an enumerator, a case there and a factory.
 */
#include "core/library/LibraryError.h"

#include <utility>

namespace cadrillo {

namespace {

constexpr std::string_view open = "\u201C";

// The opening quote and the value come first for every kind, so each case text must begin with the
// closing quote: takeGone with the title Riff gives “Riff” was deleted while it was being split,
// so its parts weren't saved.
std::string message(LibraryError::Kind kind, const std::string& value,
                    const std::string& location) {
    using K = LibraryError::Kind;
    std::string m(open);
    m += value;
    switch (kind) {
        case K::originalLocationMissing:
            // The only text that uses location. It names the folder twice, once as missing and
            // once as what to restore.
            return m + "\u201D used to live in \u201C" + location +
                   "\u201D, which isn't there anymore. Restore \u201C" + location + "\u201D first.";
        case K::outsideLibrary:
            return m +
                   "\u201D isn't inside your library, so it can't be moved to Recently Deleted.";
        case K::unreadableText:
            return m + "\u201D couldn't be read as text, so it was left untouched.";
        case K::notAnImage:
            return m + "\u201D isn't an image Cadrillo can read.";
        case K::notAudio:
            return m + "\u201D isn't an audio file Cadrillo can use (WAV, AIFF, MP3, M4A or CAF).";
        case K::takeGone:
            return m + "\u201D was deleted while it was being split, so its parts weren't saved.";
        case K::inboxItemGone:
            return m +
                   "\u201D is no longer in the Inbox (it was filed or deleted on another device).";
        case K::takeFileMissing:
            return m + "\u201D isn't in the song's takes folder, so it wasn't listed.";
        case K::outOfDate:
            return m +
                   "\u201D changed on another device and hasn't reached this one yet, so this "
                   "change wasn't saved over it. Try again once it has synced here.";
        case K::notADrumPart:
            return m + "\u201D has no drum grid, so there's nothing to convert.";
        case K::unsafeFileName:
            return m + "\u201D isn't a plain file name inside its folder, so it was left alone.";
        case K::busy:
            return m +
                   "\u201D is being changed elsewhere right now, so this change wasn't "
                   "saved. Try again in a moment.";
        case K::tooLarge:
            return m + "\u201D is too large for Cadrillo to open, so it was left untouched.";
        case K::tooLargeToSave:
            return m +
                   "\u201D would grow too large for Cadrillo to open again, so this change "
                   "wasn't saved.";
    }
    // With no default label, a compiler can warn about an enumerator left out of the switch. A
    // value without a case would end up here with only the opening quote and its name.
    return m;
}

}  // namespace

// The base is initialized before the members, so message reads value and location while both are
// whole; the moves into value_ and location_ come after it.
LibraryError::LibraryError(Kind kind, std::string value, std::string location)
    : UserError(message(kind, value, location)),
      kind_(kind),
      value_(std::move(value)),
      location_(std::move(location)) {}

// The braced return calls the private constructor implicitly, which works only as long as that
// constructor isn't marked explicit.
LibraryError LibraryError::originalLocationMissing(std::string title, std::string location) {
    return {Kind::originalLocationMissing, std::move(title), std::move(location)};
}
LibraryError LibraryError::outsideLibrary(std::string title) {
    return {Kind::outsideLibrary, std::move(title)};
}
LibraryError LibraryError::unreadableText(std::string file) {
    return {Kind::unreadableText, std::move(file)};
}
LibraryError LibraryError::notAnImage(std::string file) {
    return {Kind::notAnImage, std::move(file)};
}
LibraryError LibraryError::notAudio(std::string file) {
    return {Kind::notAudio, std::move(file)};
}
LibraryError LibraryError::takeGone(std::string title) {
    return {Kind::takeGone, std::move(title)};
}
LibraryError LibraryError::inboxItemGone(std::string title) {
    return {Kind::inboxItemGone, std::move(title)};
}
LibraryError LibraryError::takeFileMissing(std::string file) {
    return {Kind::takeFileMissing, std::move(file)};
}
LibraryError LibraryError::outOfDate(std::string file) {
    return {Kind::outOfDate, std::move(file)};
}
LibraryError LibraryError::notADrumPart(std::string title) {
    return {Kind::notADrumPart, std::move(title)};
}
LibraryError LibraryError::unsafeFileName(std::string file) {
    return {Kind::unsafeFileName, std::move(file)};
}
LibraryError LibraryError::busy(std::string file) {
    return {Kind::busy, std::move(file)};
}
LibraryError LibraryError::tooLarge(std::string file) {
    return {Kind::tooLarge, std::move(file)};
}
LibraryError LibraryError::tooLargeToSave(std::string file) {
    return {Kind::tooLargeToSave, std::move(file)};
}

}  // namespace cadrillo
