#pragma once

// The dialog in which a chord shape is placed fret by fret on the song's tuning and named.
// While notes are placed it shows their names, intervals and the chord names that fit;
// with automatic naming on, every fretboard change puts the best name into the field.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "core/theory/ChordBuilder.h"
#include "core/theory/ChordShape.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace cadrillo {

class FretboardView;

class ChordBuilderSheet : public QDialog {
    Q_OBJECT

  public:
    // The trimmed name and the shape: none when the fretboard ended where it started.
    using OnSave = std::function<void(const std::string&, const std::optional<ChordShape>&)>;

    ChordBuilderSheet(OnSave onSave, ChordBuilder initialBuilder, const std::string& name,
                      bool autoName, QWidget* parent = nullptr);

    const ChordBuilder& builder() const { return builder_; }
    bool autoName() const { return autoName_; }
    QString name() const;
    FretboardView* fretboard() const { return fretboard_; }
    QLineEdit* nameField() const { return nameField_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* notesLabel() const { return notes_; }
    QLabel* intervalsLabel() const { return intervals_; }
    // The found names' buttons, best first; empty when none is found.
    QList<QPushButton*> nameButtons() const;
    // The text shown instead of names, when one is.
    QLabel* namesNote() const { return namesNote_; }
    QLabel* capoNote() const { return capoNote_; }

    void setBuilder(const ChordBuilder& builder);
    void pickName(const QString& name);

  private:
    void showDerived();
    void nameEdited(const QString& text);
    void saveAndClose();

    OnSave onSave_;
    ChordBuilder initialBuilder_;
    ChordBuilder builder_;
    bool autoName_;
    FretboardView* fretboard_;
    QLabel* notes_;
    QLabel* intervals_;
    QWidget* names_;
    QHBoxLayout* namesLayout_;
    QLabel* namesNote_;
    QLabel* capoNote_;
    QLineEdit* nameField_;
    QPushButton* cancel_;
    QPushButton* save_;
};

}  // namespace cadrillo
