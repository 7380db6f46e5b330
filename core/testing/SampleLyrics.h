#pragma once

// The lyrics of a made-up song, for the lyric aligner's tests and the spoken-lyrics
// measurement: two verses and a chorus under section headings, a number spelled out, a
// repeated line.

namespace cadrillo::testsupport {

inline constexpr const char* sampleLyrics =
    "[Verse 1]\n"
    "Walking down the empty road tonight\n"
    "Counting every star above the town\n"
    "Twenty-one more miles until the morning\n"
    "I will carry all your letters home\n"
    "\n[Chorus]\n"
    "Hold me close and never let me go\n"
    "Sing it loud so everybody knows\n"
    "Three little words are all I need\n"
    "Hold me close until the morning light\n"
    "\n[Verse 2]\n"
    "Every window glowing in the rain\n"
    "Whispers of the summer left behind\n"
    "Seven years of waiting by the water\n"
    "I will carry all your letters home\n";

}  // namespace cadrillo::testsupport
