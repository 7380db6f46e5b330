/*
 * Turns checklist text into a list of lines, each either a parsed item or text left alone, and
 * back again. parse() builds the lines, the editing methods work on the items among them, and
 * text() writes the result. An item keeps its source line until an edit clears it; from then on
 * the line is rebuilt from the item's fields. Ids are random at each parse, so they do not carry
 * over to another reading of the same text.
 */
#include "core/model/ChecklistDocument.h"

#include <algorithm>

#include "core/text/TextLines.h"

namespace cadrillo {

namespace {

bool isIndentSpace(char c) {
    return c == ' ' || c == '\t';
}

// An empty result makes parse() store the line as Other, so a near miss is kept as plain text.
std::optional<ChecklistDocument::Item> parseItem(std::string_view line) {
    ChecklistDocument::Item item;
    std::string_view body = line;
    if (!body.empty() && body.back() == '\r') {
        item.lineEnding = "\r";
        body.remove_suffix(1);
    }
    std::size_t i = 0;
    while (i < body.size() && isIndentSpace(body[i]))
        ++i;
    item.indent = std::string(body.substr(0, i));
    // bullet, one space, "[", box, "]"
    if (body.size() < i + 5) return std::nullopt;
    char bullet = body[i];
    if (bullet != '-' && bullet != '*' && bullet != '+') return std::nullopt;
    if (body[i + 1] != ' ' || body[i + 2] != '[' || body[i + 4] != ']') return std::nullopt;
    char box = body[i + 3];
    if (box == ' ')
        item.isDone = false;
    else if (box == 'x' || box == 'X')
        item.isDone = true;
    else
        return std::nullopt;
    std::string_view rest = body.substr(i + 5);
    // "- [x]" alone is an item with empty text, while "- [x]done" is not an item. One space is
    // removed here; further ones belong to the text.
    if (!rest.empty()) {
        if (rest.front() != ' ') return std::nullopt;
        rest.remove_prefix(1);
    }
    item.bullet = std::string(1, bullet);
    item.text = std::string(rest);
    item.id = UUID::random();
    item.original = std::string(line);
    return item;
}

std::string itemLine(const ChecklistDocument::Item& item) {
    // An untouched "- [X] a" keeps its capital X; after an edit a done item is written with a
    // small x.
    if (item.original) return *item.original;
    return item.indent + item.bullet + " [" + (item.isDone ? "x" : " ") + "] " + item.text +
           item.lineEnding;
}

// Line breaks typed into an item become single spaces; nothing is trimmed.
std::string cleaned(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The pair is tested first, or "\r\n" would become two spaces.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else if (text[i] == '\n' || text[i] == '\r') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// The result points into lines, so it is good only until lines gains or loses an element.
ChecklistDocument::Item* findItem(std::vector<ChecklistDocument::Line>& lines, const UUID& id) {
    for (auto& line : lines)
        if (auto* item = std::get_if<ChecklistDocument::Item>(&line); item && item->id == id)
            return item;
    return nullptr;
}

}  // namespace

ChecklistDocument ChecklistDocument::parse(std::string_view text) {
    ChecklistDocument doc;
    doc.lines.clear();
    auto [pieces, endsWithNewline] = TextLines::read(text);
    doc.endsWithNewline = endsWithNewline;
    for (auto piece : pieces) {
        if (auto item = parseItem(piece))
            doc.lines.emplace_back(std::move(*item));
        else
            doc.lines.emplace_back(Other{std::string(piece)});
    }
    return doc;
}

std::string ChecklistDocument::text() const {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        if (auto* item = std::get_if<Item>(&line))
            out.push_back(itemLine(*item));
        else
            out.push_back(std::get<Other>(line).text);
    }
    return TextLines::join(out, endsWithNewline);
}

std::vector<ChecklistDocument::Item> ChecklistDocument::items() const {
    std::vector<Item> out;
    for (const auto& line : lines)
        if (auto* item = std::get_if<Item>(&line)) out.push_back(*item);
    return out;
}

ChecklistProgress ChecklistDocument::progress() const {
    ChecklistProgress p;
    for (const auto& line : lines)
        if (auto* item = std::get_if<Item>(&line)) {
            ++p.total;
            if (item->isDone) ++p.done;
        }
    return p;
}

void ChecklistDocument::toggle(const UUID& id) {
    if (auto* item = findItem(lines, id)) {
        item->isDone = !item->isDone;
        // Without this, itemLine would return the old line and the change would be lost on
        // writing.
        item->original.reset();
    }
}

void ChecklistDocument::setText(std::string_view newText, const UUID& id) {
    if (auto* item = findItem(lines, id)) {
        item->text = cleaned(newText);
        item->original.reset();
    }
}

void ChecklistDocument::addItem(std::string_view text) {
    Item item;
    item.id = UUID::random();
    item.text = cleaned(text);
    auto last = std::find_if(lines.rbegin(), lines.rend(),
                             [](const Line& l) { return std::holds_alternative<Item>(l); });
    if (last == lines.rend()) {
        lines.emplace_back(std::move(item));
        endsWithNewline = true;
        return;
    }
    // Takes the carriage return, or its absence, from the item above, so the new line ends as that
    // one does.
    item.lineEnding = std::get<Item>(*last).lineEnding;
    // base() of the reverse iterator is the place just after the last item, so text below the
    // checklist stays below it.
    lines.insert(last.base(), Line(std::move(item)));
}

void ChecklistDocument::removeItem(const UUID& id) {
    std::erase_if(lines, [&](const Line& l) {
        auto* item = std::get_if<Item>(&l);
        return item && item->id == id;
    });
}

// Items that are already open keep their source line and so are written back unchanged.
void ChecklistDocument::uncheckAll() {
    for (auto& line : lines)
        if (auto* item = std::get_if<Item>(&line); item && item->isDone) {
            item->isDone = false;
            item->original.reset();
        }
}

void ChecklistDocument::moveItems(const std::set<std::size_t>& positions, std::size_t destination) {
    std::vector<Item> all = items();
    std::vector<Item> taken, remaining;
    std::size_t takenBelow = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (positions.count(i)) {
            taken.push_back(all[i]);
            // destination counts positions before the move. Moving item 0 of A, B, C, D to 3 takes
            // one item from below it, so at is 2 and the order becomes B, C, A, D.
            if (i < destination) ++takenBelow;
        } else {
            remaining.push_back(all[i]);
        }
    }
    if (taken.empty()) return;
    std::size_t at = destination >= takenBelow ? destination - takenBelow : 0;
    at = std::min(at, remaining.size());
    remaining.insert(remaining.begin() + static_cast<std::ptrdiff_t>(at), taken.begin(),
                     taken.end());
    // The reordered items refill the item slots from top to bottom, while other lines keep their
    // places. remaining holds all the items again by now, so next stays in range.
    std::size_t next = 0;
    for (auto& line : lines)
        if (std::holds_alternative<Item>(line)) line = remaining[next++];
}

void ChecklistDocument::moveItem(const UUID& id, long step) {
    std::vector<Item> all = items();
    auto it = std::find_if(all.begin(), all.end(), [&](const Item& i) { return i.id == id; });
    if (it == all.end()) return;
    long i = it - all.begin();
    long n = static_cast<long>(all.size());
    long t = std::clamp(i + step, 0L, n - 1);
    if (t == i) return;
    // Moving down needs t + 1 because moveItems subtracts the item itself: from 1 to 2 the
    // destination is 3, and at becomes 2.
    moveItems({static_cast<std::size_t>(i)}, static_cast<std::size_t>(i < t ? t + 1 : t));
}

}  // namespace cadrillo
