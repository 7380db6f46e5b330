#pragma once

// MusicXML documents read back with libxml2 for the export tests: whether a document is
// well-formed, and the written notes of its first part as a notation program takes them.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadrillo::testsupport {

struct FreeDocument {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;

// The parsed document; none when libxml2 finds it not well-formed.
inline Document parsed(const std::string& xml) {
    return Document(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "export.musicxml",
                                  nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

inline bool named(const xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name);
}

inline const xmlNode* child(const xmlNode* node, std::string_view name) {
    for (const xmlNode* c = node->children; c; c = c->next)
        if (named(c, name)) return c;
    return nullptr;
}

inline std::string textOf(const xmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

inline int numberOf(const xmlNode* node, int otherwise = 0) {
    const std::string text = textOf(node);
    return text.empty() ? otherwise : std::stoi(text);
}

// One pitched note as written in a document.
struct ReadNote {
    int staff = 1;
    double quarter = 0;  // the onset, from the start of the part
    char step = 'C';
    int alter = 0;
    int octave = 4;
    std::optional<int> accidental;  // the alteration of the accidental shown, if any
};

// The alteration an accidental element stands for; none for one we don't write.
inline std::optional<int> accidentalAlter(const std::string& name) {
    if (name == "flat-flat") return -2;
    if (name == "flat") return -1;
    if (name == "natural") return 0;
    if (name == "sharp") return 1;
    if (name == "double-sharp" || name == "sharp-sharp") return 2;
    return std::nullopt;
}

// The pitched notes of the document's first part, onsets counted through chords,
// backups and forwards.
inline std::vector<ReadNote> readNotes(const std::string& xml) {
    std::vector<ReadNote> out;
    const Document doc = parsed(xml);
    if (!doc) return out;
    const xmlNode* part = child(xmlDocGetRootElement(doc.get()), "part");
    if (!part) return out;
    int divisions = 1;
    double measureStart = 0;
    for (const xmlNode* measure = part->children; measure; measure = measure->next) {
        if (!named(measure, "measure")) continue;
        double at = 0, last = 0, longest = 0;
        for (const xmlNode* item = measure->children; item; item = item->next) {
            if (named(item, "attributes"))
                divisions = numberOf(child(item, "divisions"), divisions);
            const double length = numberOf(child(item, "duration")) / double(divisions);
            if (named(item, "backup")) at -= length;
            if (named(item, "forward")) at += length;
            if (!named(item, "note") || child(item, "grace")) continue;
            if (!child(item, "chord")) {
                last = at;
                at += length;
            }
            longest = std::max(longest, at);
            const xmlNode* pitch = child(item, "pitch");
            if (!pitch) continue;
            ReadNote note;
            note.staff = numberOf(child(item, "staff"), 1);
            note.quarter = measureStart + last;
            note.step = textOf(child(pitch, "step")).front();
            note.alter = numberOf(child(pitch, "alter"));
            note.octave = numberOf(child(pitch, "octave"));
            if (const xmlNode* accidental = child(item, "accidental"))
                note.accidental = accidentalAlter(textOf(accidental));
            out.push_back(note);
        }
        measureStart += longest;
    }
    return out;
}

}  // namespace cadrillo::testsupport
