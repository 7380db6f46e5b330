#pragma once

// Stand-ins for the note editors as the menu bar sees them: a piano roll with a real
// controller over a plain list of notes, and a text editor of any kind that logs the Edit
// menu actions it is given. Both say what they were given as "<editor> <action>".

#include <QMenu>
#include <QPlainTextEdit>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/RollNotesMenu.h"
#include "app/roll/views/FocusedEditor.h"
#include "app/testing/ListHost.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo::testsupport {

inline std::string actionName(FocusedEditor::Action action) {
    static const char* const names[] = {"undo",  "redo",   "cut",      "copy",
                                        "paste", "delete", "selectAll"};
    return names[static_cast<int>(action)];
}

class TestRoll : public QWidget, public FocusedEditor {
  public:
    TestRoll(std::vector<std::string>& log, std::vector<PartNote> notes, QWidget* parent = nullptr)
        : QWidget(parent),
          host(std::move(notes)),
          controller(host, defaults, clock, false),
          log_(log) {
        setFocusPolicy(Qt::StrongFocus);
    }

    Kind editorKind() const override { return Kind::pianoRoll; }
    std::optional<std::string> undoName() const override { return host.history().undoName(); }
    std::optional<std::string> redoName() const override { return host.history().redoName(); }
    bool perform(Action action) override {
        log_.push_back("roll " + actionName(action));
        controller.perform(RollCommand::of(RollNotesMenu::rollCommand(action)));
        return true;
    }
    RollController* rollController() override { return &controller; }
    void fillMenu(const QString& title, QMenu& menu) override {
        menu.addAction(title + QStringLiteral(" of ") + objectName());
    }

    MemoryDefaults defaults;
    ManualClock clock;
    ListHost host;
    RollController controller;

  private:
    std::vector<std::string>& log_;
};

// A text editor of a kind; it takes every action but those in `declines`.
class TestEditor : public QPlainTextEdit, public FocusedEditor {
  public:
    TestEditor(Kind kind, std::string name, std::vector<std::string>& log,
               QWidget* parent = nullptr)
        : QPlainTextEdit(parent), kind_(kind), name_(std::move(name)), log_(log) {}

    Kind editorKind() const override { return kind_; }
    std::optional<std::string> undoName() const override { return undo; }
    std::optional<std::string> redoName() const override { return redo; }
    bool perform(Action action) override {
        if (declines.contains(action)) return false;
        log_.push_back(name_ + " " + actionName(action));
        return true;
    }
    void fillMenu(const QString& title, QMenu& menu) override {
        menu.addAction(title + QStringLiteral(" of ") + QString::fromStdString(name_));
    }

    std::optional<std::string> undo;
    std::optional<std::string> redo;
    std::set<Action> declines;

  private:
    Kind kind_;
    std::string name_;
    std::vector<std::string>& log_;
};

}  // namespace cadrillo::testsupport
