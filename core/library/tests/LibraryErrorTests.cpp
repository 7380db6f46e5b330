/*
 * Fixes the exact sentences a LibraryError shows, and how such errors compare and are caught. A
 * table pairs an error from each listed factory function with its kind and full message, and one
 * loop checks kind(), errorDescription() and what() against it. Since whole sentences are
 * compared, a change of wording has to be made in the table too. The second test covers equality
 * and catching through the base class.
 */
#include <gtest/gtest.h>

#include "core/library/LibraryError.h"

using namespace cadrillo;

TEST(LibraryError, MessagesAsTheUserReadsThem) {
    using K = LibraryError::Kind;
    // The message is a plain C string because it is compared both with errorDescription() and,
    // through EXPECT_STREQ, with what().
    struct Case {
        LibraryError error;
        K kind;
        const char* message;
    };
    const Case cases[] = {
        {LibraryError::originalLocationMissing("Night Drive", "First Album"),
         K::originalLocationMissing,
         "\u201CNight Drive\u201D used to live in \u201CFirst Album\u201D, which isn't there "
         "anymore. "
         "Restore \u201CFirst Album\u201D first."},
        {LibraryError::outsideLibrary("Demo"), K::outsideLibrary,
         "\u201CDemo\u201D isn't inside your library, so it can't be moved to Recently Deleted."},
        {LibraryError::unreadableText("lyrics.md"), K::unreadableText,
         "\u201Clyrics.md\u201D couldn't be read as text, so it was left untouched."},
        {LibraryError::notAnImage("cover.txt"), K::notAnImage,
         "\u201Ccover.txt\u201D isn't an image Cadrillo can read."},
        {LibraryError::notAudio("notes.pdf"), K::notAudio,
         "\u201Cnotes.pdf\u201D isn't an audio file Cadrillo can use (WAV, AIFF, MP3, M4A or "
         "CAF)."},
        {LibraryError::takeGone("Take 3"), K::takeGone,
         "\u201CTake 3\u201D was deleted while it was being split, so its parts weren't saved."},
        {LibraryError::inboxItemGone("Voice 12"), K::inboxItemGone,
         "\u201CVoice 12\u201D is no longer in the Inbox (it was filed or deleted on another "
         "device)."},
        {LibraryError::takeFileMissing("Take 1.m4a"), K::takeFileMissing,
         "\u201CTake 1.m4a\u201D isn't in the song's takes folder, so it wasn't listed."},
        {LibraryError::outOfDate("song.json"), K::outOfDate,
         "\u201Csong.json\u201D changed on another device and hasn't reached this one yet, so this "
         "change "
         "wasn't saved over it. Try again once it has synced here."},
        {LibraryError::notADrumPart("Bass"), K::notADrumPart,
         "\u201CBass\u201D has no drum grid, so there's nothing to convert."},
        {LibraryError::tooLargeToSave("Beat 1.mid"), K::tooLargeToSave,
         "\u201CBeat 1.mid\u201D would grow too large for Cadrillo to open again, so this "
         "change wasn't saved."},
        {LibraryError::unsafeFileName("../x.mid"), K::unsafeFileName,
         "\u201C../x.mid\u201D isn't a plain file name inside its folder, so it was left "
         "alone."},
        // Values go in as they are: empty, or holding quotation marks and line breaks.
        {LibraryError::outsideLibrary(""), K::outsideLibrary,
         "\u201C\u201D isn't inside your library, so it can't be moved to Recently Deleted."},
        {LibraryError::takeGone("\"A\"\nB"), K::takeGone,
         "\u201C\"A\"\nB\u201D was deleted while it was being split, so its parts weren't saved."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.errorDescription(), c.message);
        // what() returns a pointer; EXPECT_STREQ compares the characters, where EXPECT_EQ would
        // compare addresses.
        EXPECT_STREQ(c.error.what(), c.message);
    }
}

TEST(LibraryError, EqualWhenSameCaseAndValues) {
    EXPECT_EQ(LibraryError::unreadableText("a.md"), LibraryError::unreadableText("a.md"));
    // The value is the same and only the kind differs, so comparing values alone would not be
    // enough.
    EXPECT_FALSE(LibraryError::unreadableText("a.md") == LibraryError::notAudio("a.md"));
    EXPECT_FALSE(LibraryError::unreadableText("a.md") == LibraryError::unreadableText("b.md"));
    // Only the second value differs, so equality has to look at both.
    EXPECT_FALSE(LibraryError::originalLocationMissing("T", "A") ==
                 LibraryError::originalLocationMissing("T", "B"));
    // Caught as the user-facing error every library caller knows.
    try {
        throw LibraryError::outOfDate("x.md");
    } catch (const UserError& e) {
        // The error is caught by reference and so keeps its real type. The cast throws
        // std::bad_cast if it is something other than a LibraryError, which fails the test.
        EXPECT_EQ(dynamic_cast<const LibraryError&>(e).value(), "x.md");
    }
}
