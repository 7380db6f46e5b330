/*
 * Reads and rewrites the naming table of a font held in memory as big-endian bytes. Both entry
 * points check the version tag, then find the "name" record in the table directory; names walks
 * the entries that record points to, while renamed builds a fresh table, appends it and redirects
 * the record to it. The caller's bytes are never changed.
 */
#include "app/base/FontRenaming.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace cadrillo::FontRenaming {

namespace {

// The bytes pass through uint8_t first because char may be signed, and a byte such as 0xFF would
// otherwise fill the higher bits. Callers check the range.
std::uint32_t read32(const QByteArray& b, qsizetype at) {
    return (std::uint32_t(std::uint8_t(b[at])) << 24) |
           (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}

std::uint16_t read16(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint16_t>((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}

void write16(QByteArray& b, std::uint16_t v) {
    b.append(static_cast<char>(v >> 8));
    b.append(static_cast<char>(v & 0xFF));
}

void put32(QByteArray& b, qsizetype at, std::uint32_t v) {
    b[at] = static_cast<char>(v >> 24);
    b[at + 1] = static_cast<char>((v >> 16) & 0xFF);
    b[at + 2] = static_cast<char>((v >> 8) & 0xFF);
    b[at + 3] = static_cast<char>(v & 0xFF);
}

// Sums the table as big-endian 32-bit words, wrapping on overflow. A length that is no multiple of
// 4 is padded with zeros in a copy, so 54 bytes are summed as 56.
std::uint32_t checksum(const QByteArray& table) {
    QByteArray padded = table;
    while (padded.size() % 4)
        padded.append('\0');
    std::uint32_t sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += read32(padded, i);
    return sum;
}

// Where the table with the tag is listed in the table directory; -1 when it is not.
qsizetype tableRecord(const QByteArray& font, const char* tag) {
    if (font.size() < 12) return -1;
    const std::uint16_t tables = read16(font, 4);
    // The directory is a 12-byte header and 16 bytes per table, so 10 tables need 172 bytes.
    // Checking this once keeps the reads in the loop within the font.
    if (font.size() < 12 + 16 * qsizetype(tables)) return -1;
    for (std::uint16_t i = 0; i < tables; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        if (font.mid(record, 4) == QByteArray(tag, 4)) return record;
    }
    return -1;
}

bool isFont(const QByteArray& font) {
    if (font.size() < 12) return false;
    const std::uint32_t version = read32(font, 0);
    return version == 0x00010000 || version == 0x4F54544F;  // TrueType outlines, or "OTTO"
}

}  // namespace

QByteArray renamed(const QByteArray& font, const QString& family, const QString& postScriptName) {
    if (!isFont(font)) return {};
    const qsizetype record = tableRecord(font, "name");
    if (record < 0) return {};

    struct Name {
        std::uint16_t id;
        QString text;
    };
    // Kept in ascending id order, as the naming table format wants its records sorted.
    const std::vector<Name> entries{{1, family},
                                    {2, QStringLiteral("Regular")},
                                    {4, family + QStringLiteral(" Regular")},
                                    {6, postScriptName}};
    QByteArray strings;
    QByteArray table;
    write16(table, 0);
    write16(table, static_cast<std::uint16_t>(entries.size()));
    // Where the strings begin, counted from the table's start: a 6-byte header and four 12-byte
    // records give 54.
    write16(table, static_cast<std::uint16_t>(6 + 12 * entries.size()));
    for (const Name& entry : entries) {
        QByteArray utf16;
        for (const QChar c : entry.text)
            write16(utf16, c.unicode());
        write16(table, 3);       // Windows
        write16(table, 1);       // Unicode BMP
        write16(table, 0x0409);  // English (United States)
        write16(table, entry.id);
        write16(table, static_cast<std::uint16_t>(utf16.size()));
        // The offset counts from the start of the strings, so it is taken before the append. For
        // the family "Ab" the four offsets are 0, 4, 18 and 38.
        write16(table, static_cast<std::uint16_t>(strings.size()));
        strings.append(utf16);
    }
    table.append(strings);

    // The new table goes at the end; the old one stays where it was, unlisted.
    QByteArray out = font;
    // Tables must start on a 4-byte boundary, so the padding comes before the size is taken as the
    // new offset.
    while (out.size() % 4)
        out.append('\0');
    // A directory record holds the tag, checksum, offset and length, 4 bytes each. The tag stays,
    // and the length is the unpadded one.
    put32(out, record + 4, checksum(table));
    put32(out, record + 8, static_cast<std::uint32_t>(out.size()));
    put32(out, record + 12, static_cast<std::uint32_t>(table.size()));
    out.append(table);
    return out;
}

QStringList names(const QByteArray& font, int nameID) {
    QStringList found;
    const qsizetype record = isFont(font) ? tableRecord(font, "name") : -1;
    if (record < 0) return found;
    const qsizetype start = read32(font, record + 8);
    const qsizetype length = read32(font, record + 12);
    // A table that runs past the file, or is too short for its 6-byte header, yields an empty list
    // rather than a read out of range.
    if (start + length > font.size() || length < 6) return found;
    const std::uint16_t count = read16(font, start + 2);
    const qsizetype storage = start + read16(font, start + 4);
    for (std::uint16_t i = 0; i < count; ++i) {
        const qsizetype r = start + 6 + 12 * qsizetype(i);
        // The count comes from the file, so the table's length has the last word on how many
        // records are read.
        if (r + 12 > start + length) break;
        if (read16(font, r) != 3 || read16(font, r + 6) != nameID) continue;
        const qsizetype at = storage + read16(font, r + 10);
        const qsizetype bytes = read16(font, r + 8);
        // A string outside the file costs only its own entry; later records are still read.
        if (at + bytes > font.size()) continue;
        QString text;
        // Each UTF-16 unit takes 2 bytes; an odd last byte is ignored.
        for (qsizetype c = 0; c + 1 < bytes; c += 2)
            text.append(QChar(read16(font, at + c)));
        found.append(text);
    }
    return found;
}

}  // namespace cadrillo::FontRenaming
