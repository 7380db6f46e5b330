#pragma once

// Where a voice sounds in a take, so that words a recogniser "hears" while only the band
// plays do not count. A voice shows as energy in the band where its formants lie, above the
// level the take's accompaniment keeps there: the floor is what each part of that band holds
// on the quieter frames of the whole take, which a band playing on fills and a voice only
// now and then.

#include <span>
#include <vector>

#include "core/follow/HeardWord.h"

namespace cadrillo::VoiceGate {

// Seconds between frames.
inline constexpr double hop = 0.01;

// Per frame of `hop` seconds from the take's start, how far (in dB, 0 or more) the vocal
// band rises over the take's own floor, smoothed over a syllable's length. Empty for no
// samples or a rate below 8 kHz.
std::vector<float> presence(std::span<const float> samples, double sampleRate);

// Whether each frame holds a voice: its presence reaches 6 dB, widened by a short
// hold so a word's soft edges stay in.
std::vector<bool> voicedFrames(const std::vector<float>& presence);

// Turns the frames where no voice sounds down by 20 dB, gliding from frame to frame, so a
// recogniser hears near silence there and starts its words where the voice does.
void quietenUnvoiced(std::span<float> samples, double sampleRate, const std::vector<bool>& voiced);

// The heard words of which at least a third of the frames are voiced, in their order. A
// word past the frames' end is voiceless.
std::vector<HeardWord> voicedWords(const std::vector<HeardWord>& heard,
                                   const std::vector<bool>& voiced);

}  // namespace cadrillo::VoiceGate
