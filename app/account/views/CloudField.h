#pragma once

// The text fields of the cloud screens and the account sheet, and the small label above
// such a field.

#include <QLabel>

class QLineEdit;

namespace cadrillo::CloudField {

inline constexpr double fontSize = 14;
inline constexpr int horizontalPadding = 12;
inline constexpr int minimumHeight = 32;
inline constexpr int cornerRadius = 8;
inline constexpr double labelSize = 12;

// No platform border; 14-point text in ink, 12 points of room each side, at least 32
// high, on a rounded card fill with a 1-point card stroke; follows the page tone.
void applyStyle(QLineEdit* field);

// The label in Courier Prime at 12 points, muted ink.
QLabel* label(const QString& text, QWidget* parent = nullptr);

}  // namespace cadrillo::CloudField
