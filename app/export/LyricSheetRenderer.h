#pragma once

// The printable lyric sheet as a PDF: US-Letter pages as the lyric sheet layout places
// them, drawn with QPainter on a QPdfWriter into memory. The faces are the bundle's Courier
// Prime and Anton as registered at start, drawn and embedded under their PostScript names;
// a face that was not registered falls back to a system font (a fixed-pitch one for
// Courier Prime).

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/library/LyricSheetRendering.h"
#include "core/theory/LyricSheetLayout.h"
#include "core/theory/RGBColor.h"

class QPainter;

namespace cadrillo {

class LyricSheetRenderer : public LyricSheetRendering {
  public:
    // The families the sheet's faces were registered under; empty for a face that was not
    // registered.
    struct Faces {
        QString regular;  // CourierPrime-Regular
        QString bold;     // CourierPrime-Bold
        QString display;  // Anton-Regular
    };

    // The bundle's faces as registerBundleFonts registered them; they are registered
    // from the application's resources first when that has not happened yet.
    static Faces registeredFaces();

    // One face at one size with its extra space after each character.
    class Face;

    explicit LyricSheetRenderer(Faces faces);

    std::shared_ptr<const ArtImage> artImage(
        const std::optional<std::filesystem::path>& file) const override;
    std::string render(const std::vector<Entry>& entries) const override;

    // The sheet's inks.
    static const RGBColor& titleInk();
    static const RGBColor& bodyInk();
    static const RGBColor& mutedInk();

    // The page geometry, with as many columns as the regular face at 11 pt fits across.
    LyricSheetLayout::Metrics metrics() const;
    // 504 points divided by the advance of "M", truncated; 76 when the advance is none.
    static int columns(double advance);
    // The title's size: from 44 down by 2 while wider than the room, stopping at 22.
    static double titleSize(const std::function<double(double size)>& widthAt, double room);
    // The fret a diagram starts at, and how many fret rows it shows.
    static int baseFret(const ChordShape& shape);
    static int diagramRows(const ChordShape& shape, int base);

    const Faces& faces() const { return faces_; }

  private:
    Face regular(double size, double kerning = 0) const;
    Face bold(double size, double kerning = 0) const;
    Face display(double size, double kerning = 0) const;

    void drawItem(QPainter& painter, const LyricSheetLayout::Item& item, const Entry& entry,
                  const LyricSheetLayout::Metrics& metrics) const;
    void drawHeader(QPainter& painter, double top, const Entry& entry,
                    const LyricSheetLayout::Metrics& metrics) const;
    void drawDiagram(QPainter& painter, const std::string& name, const ChordShape& shape,
                     const RGBColor& accent, double x, double y,
                     const LyricSheetLayout::Metrics& metrics) const;
    void drawFooter(QPainter& painter, const LyricSheetLayout::Metrics& metrics) const;

    Faces faces_;
};

}  // namespace cadrillo
