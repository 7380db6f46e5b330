#pragma once

// The row under the follow lanes while a chord is selected there: its name, "Change" and
// "Add After" menus of the song's chord names, "Delete" and a close button. It keeps no
// state; the lanes hand it the chord and the names and act on its choices.

#include <QColor>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QToolButton;

namespace cadrillo {

class ChordEditBar : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 14;

    explicit ChordEditBar(QWidget* parent = nullptr);

    // The selected chord's name, the names offered and the name's colour.
    void set(const std::string& chord, const std::vector<std::string>& offered,
             const QColor& accent);

    std::function<void(const std::string&)> onChange;
    std::function<void(const std::string&)> onAddAfter;
    std::function<void()> onDelete;
    std::function<void()> onClose;

    QLabel* nameLabel() const { return name_; }
    QToolButton* changeButton() const { return change_; }
    QToolButton* addAfterButton() const { return addAfter_; }
    QToolButton* deleteButton() const { return delete_; }
    QToolButton* closeButton() const { return close_; }
    QMenu* changeMenu() const { return changeMenu_; }
    QMenu* addAfterMenu() const { return addAfterMenu_; }

  private:
    QLabel* name_;
    QToolButton* change_;
    QToolButton* addAfter_;
    QToolButton* delete_;
    QToolButton* close_;
    QMenu* changeMenu_;
    QMenu* addAfterMenu_;
};

}  // namespace cadrillo
