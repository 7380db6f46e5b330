#pragma once

// Text from the user's library, files or devices on a menu item, a submenu, a button or a
// check box. Qt reads a lone "&" there as the mark of a shortcut letter: it hides it and
// underlines the letter after ("R&B" would show as "RB"). A menu's section title is drawn
// as it stands and takes its text unchanged.

#include <QString>

#include <string_view>

namespace cadrillo::MenuText {

// The text with each "&" doubled, so it shows as written.
QString asIs(QString text);
// The same, from UTF-8.
QString asIs(std::string_view text);

}  // namespace cadrillo::MenuText
