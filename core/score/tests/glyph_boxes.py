#!/usr/bin/python3
"""Prints, for music-font glyphs given as CODEPOINT:SMuFLName (hex code point), whether the
font maps the code point, the bounding box of its outline and the box that the font's SMuFL
metadata gives for the name, both in staff spaces (a quarter of the em), as JSON.
Usage: /usr/bin/python3 glyph_boxes.py FONT METADATA E050:gClef ..."""
import json
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont


def main(font_path, metadata_path, glyphs):
    font = TTFont(font_path)
    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    space = font['head'].unitsPerEm / 4
    boxes = json.load(open(metadata_path, encoding='utf-8'))['glyphBBoxes']
    out = {}
    for entry in glyphs:
        code, name = entry.split(':', 1)
        glyph = cmap.get(int(code, 16))
        outline = None
        if glyph is not None:
            pen = BoundsPen(glyph_set)
            glyph_set[glyph].draw(pen)
            if pen.bounds is not None:
                outline = [v / space for v in pen.bounds]
        meta = boxes.get(name)
        out[name] = {
            'inFont': glyph is not None,
            'outline': outline,
            'metadata': meta['bBoxSW'] + meta['bBoxNE'] if meta else None,
        }
    print(json.dumps(out))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
