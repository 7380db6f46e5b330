#pragma once

// The stage list: a set list on one PDF page in big type, black on white, to lie on the
// stage floor. The type shrinks as the list grows, so every line goes on the one page.

#include <QByteArray>
#include <QString>

#include <optional>

#include "core/model/SetList.h"

namespace cadrillo {

class LibrarySetLists;

namespace SetListPrint {

// The song type size in points for a number of printed rows (at least 1): 34 up to 10
// rows, 16 from 22 rows on, falling in between.
double typeSize(std::size_t rows);

}  // namespace SetListPrint

// The PDF of the list on the paper of the region (US Letter for the Americas' letter
// countries, else A4); none when no PDF can be made. Entries resolve to library songs
// through the model for their titles and keys.
std::optional<QByteArray> setListPDF(const SetList& list, const LibrarySetLists& setLists,
                                     const std::optional<QString>& region);

}  // namespace cadrillo
