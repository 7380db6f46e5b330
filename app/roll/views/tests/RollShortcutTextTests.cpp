#include <gtest/gtest.h>

#include <QKeySequence>

#include "app/roll/RollNotesMenu.h"

namespace cadrillo {
namespace {

// The Notes menu's shortcuts are written as Qt writes them, so they bind as they read.
TEST(RollShortcutText, ReadsAsQtWritesIt) {
    std::vector<std::string_view> texts{RollNotesMenu::pasteReplaceShortcut};
    for (const auto& item : RollNotesMenu::items())
        if (!item.shortcut.empty()) texts.push_back(item.shortcut);
    for (const std::string_view text : texts) {
        const QString written = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        const QKeySequence sequence = QKeySequence::fromString(written, QKeySequence::PortableText);
        EXPECT_FALSE(sequence.isEmpty()) << text;
        EXPECT_EQ(sequence.toString(QKeySequence::PortableText), written);
    }
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z).toString(QKeySequence::PortableText),
              "Ctrl+Alt+Z");
}

}  // namespace
}  // namespace cadrillo
