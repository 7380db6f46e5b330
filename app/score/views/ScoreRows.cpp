/*
 * Cuts an engraved page into rows at the tops of its systems, then copies each element into the
 * one row its key height selects. The rows have to exist before anything is dealt to them.
 */
#include "app/score/views/ScoreRows.h"

#include <algorithm>

namespace cadrillo {

namespace {

// The row an element with that key belongs to: searched from the last row up.
std::size_t rowFor(const std::vector<ScoreRows::Row>& rows, double key) {
    // With tops 0, 20 and 40, a key of 25 stops at row 1, while a key of -1 matches none and falls
    // to row 0.
    for (std::size_t index = rows.size(); index-- > 0;)
        if (rows[index].top <= key) return index;
    return 0;
}

// Appends in page order, so a row's elements keep the order they had on the page.
template <typename Element, typename Key>
void deal(const std::vector<Element>& elements, std::vector<ScoreRows::Row>& rows,
          std::vector<Element> ScoreRows::Row::*member, Key key) {
    for (const Element& element : elements)
        (rows[rowFor(rows, key(element))].*member).push_back(element);
}

}  // namespace

ScoreRows::ScoreRows(ScorePage laidOut) : page(std::move(laidOut)) {
    const auto& systems = page.systems;
    // rowFor answers 0 even when there are no rows, so deal must not run on an empty list.
    if (systems.empty()) return;
    for (std::size_t j = 0; j < systems.size(); ++j) {
        Row row;
        row.id = static_cast<std::int64_t>(j);
        row.top = j == 0 ? 0 : systems[j].top;
        row.bottom = j + 1 < systems.size() ? systems[j + 1].top : page.height;
        rows.push_back(std::move(row));
    }
    deal(page.glyphs, rows, &Row::glyphs, [](const ScoreGlyph& g) { return g.y; });
    deal(page.lines, rows, &Row::lines, [](const ScoreLine& l) { return std::min(l.y1, l.y2); });
    deal(page.beams, rows, &Row::beams, [](const ScoreBeam& b) { return b.y1; });
    deal(page.ties, rows, &Row::ties, [](const ScoreTie& t) { return t.y; });
    deal(page.wedges, rows, &Row::wedges, [](const ScoreWedge& w) { return w.y; });
    deal(page.slurs, rows, &Row::slurs, [](const ScoreSlur& s) { return std::min(s.y1, s.y2); });
    deal(page.texts, rows, &Row::texts, [](const ScoreText& t) { return t.y - size(t.kind); });
}

}  // namespace cadrillo
