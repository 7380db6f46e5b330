#pragma once

// The checklist card: the items of a checklist Markdown file of a package, each with a
// check box and a one-line text, and a field that adds items. Ticks, moves, deletions
// and new items are written at once, typing 0.6 s after the last key; lines the user
// did not touch are written back as they were read.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/library/PackageRef.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/SectionLoad.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace cadrillo {

class AppModel;
class HistoryButton;
struct LibraryModels;
class SectionHeader;
class PendingSave;
class SectionLoadNotice;

class ChecklistView : public QWidget {
    Q_OBJECT

  public:
    // One item: its check box and its text.
    class Row : public QWidget {
      public:
        Row(ChecklistView& card, const ChecklistDocument::Item& item);
        const UUID& itemID() const { return id_; }
        QWidget* checkBox() const { return check_; }
        QLineEdit* field() const { return field_; }
        void display(const ChecklistDocument::Item& item);

      protected:
        void contextMenuEvent(QContextMenuEvent* event) override;

      private:
        ChecklistView& card_;
        UUID id_;
        bool done_ = false;
        QWidget* check_;
        QLineEdit* field_;
    };

    ChecklistView(LibraryModels& models, PackageRef owner, std::string file, const QString& title,
                  QWidget* accessory, QWidget* parent = nullptr);
    ~ChecklistView() override;

    const ChecklistDocument& document() const { return document_; }
    const SectionLoad& loadState() const { return loadState_; }
    // "done/total", empty without items.
    QString progressText() const;
    QLabel* progressLabel() const { return progress_; }
    HistoryButton* historyButton() const { return history_; }
    QLineEdit* newItemField() const { return newItem_; }
    const std::vector<Row*>& rows() const { return rows_; }

    // Reads the file on the pool; the card shows what it read once the read comes back.
    void load();
    // A read asked for has not come back yet.
    bool isReading() const { return shownRead_ != askedRead_; }
    void toggle(const UUID& id);
    void edit(const UUID& id, const QString& text);
    void move(const UUID& id, long offset);
    void remove(const UUID& id);
    void commitNewItem();

  signals:
    // A read came back and the card shows it.
    void fileRead();

  private:
    void adopt(SectionLoad load, bool editedMeanwhile);
    void scheduleSave(bool immediately);
    bool save(PackageRef owner, const std::string& file);
    void showDocument();
    void showLoadState();

    LibraryModels& models_;

    AppModel& model_;
    PackageRef owner_;
    std::string file_;
    SectionHeader* header_;
    QLabel* progress_;
    HistoryButton* history_ = nullptr;
    QVBoxLayout* body_;
    QVBoxLayout* rowsLayout_;
    QWidget* rowsHolder_ = nullptr;
    SectionLoadNotice* notice_ = nullptr;
    QLineEdit* newItem_;
    std::vector<Row*> rows_;
    ChecklistDocument document_ = ChecklistDocument::empty();
    // Until the first read is in, the card takes no edits, as for a file on its way.
    SectionLoad loadState_ = SectionLoad::arriving();
    // Reads asked for and the last one shown: only the newest read is shown.
    std::uint64_t askedRead_ = 0;
    std::uint64_t shownRead_ = 0;
    // Grows with each edit that asks for a save.
    std::uint64_t edits_ = 0;
    std::optional<std::string> savedText_;
    // Last: it flushes on destruction, while the card is still whole.
    std::unique_ptr<PendingSave> saves_;
};

}  // namespace cadrillo
