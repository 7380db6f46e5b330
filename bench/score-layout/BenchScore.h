/*
 * Generates a repeatable score in two steps: scorePart() writes the notes from a fixed seed, then
 * ScoreFixture reads them into a ScoreReading and lays marks and texts over the same bars. Notes
 * are placed in quarter notes and marks in ticks, 48 to the beat, and the two line up only through
 * that scale. The sorts come last, once the lists are filled.
 */
#pragma once

// A 200-bar part to engrave: a melody over chords, with ties over bar lines, a chord
// symbol every two beats, two verses of lyrics and dynamics, hairpins, articulations and
// slurs. Shared by the layout and the printout benchmarks.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/model/Tempo.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScoreReader.h"
#include "core/score/ScoreTexts.h"

namespace cadrillo::benchsupport {

inline constexpr int bars = 200;

// Played on the grid with some notes held over the next beat or bar.
inline std::vector<PartNote> scorePart() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-3, 3), figure(0, 4), velocity(60, 110);
    std::vector<PartNote> notes;
    // The melody is a random walk: each note moves at most three semitones from the one before and
    // is held between 62 and 86.
    int pitch = 72;
    for (int beat = 0; beat < bars * 4; ++beat) {
        if (beat % 2 == 0) {
            // The root climbs two semitones every two beats from 48 to 60, then starts over, so
            // the pattern repeats every 14 beats.
            const int root = 48 + (beat / 2 % 7) * 2;
            for (int interval : {0, 4, 7})
                notes.emplace_back(static_cast<std::uint8_t>(root + interval), QuarterNotes(beat),
                                   QuarterNotes(2.0), static_cast<std::uint8_t>(velocity(random)));
        }
        const int kind = figure(random);
        if (kind == 4 && beat % 4 == 3) {  // across the bar line
            pitch = std::clamp(pitch + step(random), 62, 86);
            notes.emplace_back(static_cast<std::uint8_t>(pitch), QuarterNotes(beat),
                               QuarterNotes(2.0), 90);
            // With the loop's own increment this skips the next beat's whole pass, including the
            // chord it would have added.
            ++beat;
            continue;
        }
        // Kinds 0 to 3 split the beat into 1, 2, 3 or 4 equal notes; a 4 drawn away from the bar's
        // last beat also gives four.
        const int count = kind == 0 ? 1 : kind == 1 ? 2 : kind == 2 ? 3 : 4;
        for (int i = 0; i < count; ++i) {
            pitch = std::clamp(pitch + step(random), 62, 86);
            notes.emplace_back(static_cast<std::uint8_t>(pitch),
                               QuarterNotes(beat + i * 1.0 / count), QuarterNotes(1.0 / count),
                               static_cast<std::uint8_t>(velocity(random)));
        }
    }
    return notes;
}

struct ScoreFixture {
    ScoreReading reading;
    ScoreMarks marks;
    ScoreTexts texts;

    ScoreFixture() {
        // Triplet detail is asked for because the part contains beats split in three.
        reading = ScoreReader::read(scorePart(), {4, 4}, bars, ScoreDetail::triplets, 60, false);
        static const char* chordNames[] = {"C", "Dm7", "Em", "Fmaj7", "G7", "Am", "Bb7/D"};
        static const char* words[] = {"sing", "a",     "long", "song", "of",
                                      "the",  "night", "and",  "day"};
        const Dynamic levels[] = {Dynamic::p, Dynamic::mf, Dynamic::f, Dynamic::mp};
        for (std::int64_t bar = 0; bar < bars; ++bar) {
            // A 4/4 bar is 192 ticks, so bar 3 starts at tick 576.
            const std::int64_t t = bar * 192;
            texts.chords.push_back({ScoreTicks(t), chordNames[bar % 7]});
            texts.chords.push_back({ScoreTicks(t + 96), chordNames[(bar + 3) % 7]});
            for (std::int64_t beat = 0; beat < 4; ++beat)
                for (std::int64_t verse = 1; verse <= 2; ++verse)
                    texts.lyrics.push_back(
                        {ScoreTicks(t + beat * 48), 0, verse, words[(bar + beat + verse) % 9],
                         beat == 1 ? LyricSyllabic::hyphen : LyricSyllabic::single});
            if (bar % 4 == 0) {
                marks.dynamics.push_back({ScoreTicks(t), 0, levels[bar / 4 % 4]});
                // Runs from the second beat to the bar's end, rising in bars 0, 8, 16 and falling
                // in bars 4, 12, 20.
                marks.hairpins.push_back({ScoreTicks(t + 48), ScoreTicks(t + 192), 0,
                                          bar % 8 ? HairpinKind::dim : HairpinKind::cresc});
                marks.slurs.push_back({ScoreTicks(t), ScoreTicks(t + 144), 0});
            }
            marks.articulations.push_back({ScoreTicks(t), 0, {Articulation::accent}});
            marks.articulations.push_back(
                {ScoreTicks(t + 96), 1, {Articulation::staccato, Articulation::tenuto}});
            // Placed on the next bar's first tick: bar 15 puts "A" at tick 3,072, and bar 191
            // gives the last letter, "L".
            if (bar % 16 == 15)
                texts.rehearsals.push_back(
                    {ScoreTicks(t + 192), std::string(1, static_cast<char>('A' + bar / 16))});
        }
        texts.tempos.push_back({ScoreTicks(0), QuarterBPM(96), "Moderato"});
        texts.sort();
        marks.sort();
    }
};

}  // namespace cadrillo::benchsupport
