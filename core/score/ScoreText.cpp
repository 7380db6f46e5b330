/*
 * Estimates the printed width of a score text from its character count, its kind's size and a
 * character ratio, and groups lyrics into lines. Both tables list every kind, so the returns after
 * the switches serve just a value outside the enum.
 */
#include "core/score/ScoreText.h"

#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

double widthRatio(ScoreText::Kind kind) {
    switch (kind) {
        case ScoreText::Kind::lyric:
        case ScoreText::Kind::staffText:
        case ScoreText::Kind::instrument:
            return 0.55;
        case ScoreText::Kind::chord:
        case ScoreText::Kind::rehearsal:
        case ScoreText::Kind::tempo:
            return 0.6;
    }
    return 0.6;
}

}  // namespace

double size(ScoreText::Kind kind) {
    switch (kind) {
        case ScoreText::Kind::chord:
            return 2.1;
        case ScoreText::Kind::lyric:
        case ScoreText::Kind::tempo:
            return 1.9;
        case ScoreText::Kind::rehearsal:
            return 2.0;
        case ScoreText::Kind::staffText:
            return 1.7;
        case ScoreText::Kind::instrument:
            return 1.8;
    }
    return 2.0;
}

ScoreText::Width ScoreText::width(std::string_view text, Kind kind) {
    const double ratio = widthRatio(kind);
    // Four lyric characters give 4 x 1.9 x 0.55 = 4.18 staff spaces.
    return {static_cast<double>(text::graphemeCount(text)) * size(kind) * ratio, ratio};
}

std::map<std::string, std::vector<LyricMark>> ScoreText::lyricLines(
    const std::vector<LyricMark>& lyrics) {
    // Keys compare as strings, so "10 1" comes before "2 1".
    std::map<std::string, std::vector<LyricMark>> lines;
    for (const LyricMark& lyric : lyrics)
        lines[std::to_string(lyric.staff) + " " + std::to_string(lyric.verse)].push_back(lyric);
    return lines;
}

}  // namespace cadrillo
