#pragma once

// The state and operations of a song's chord shapes card: the parsed chord-shapes file, the
// text last loaded or handed to a save, the load state and the builder and tuning requests.
// Every change is written at once; a change whose write failed stays in hand and is
// written with the next change, or when a reload finds the file still at the old text.

#include <QObject>

#include <optional>
#include <string>

#include "app/library/PackageRef.h"
#include "core/model/SectionLoad.h"
#include "core/model/UUID.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo {

struct LibraryModels;

class ChordShapesCard : public QObject {
    Q_OBJECT

  public:
    struct BuilderRequest {
        UUID id = UUID::random();
        std::optional<UUID> entryID;
        std::string name;
        std::optional<ChordShape> shape;
    };

    ChordShapesCard(LibraryModels& models, PackageRef owner, std::string file,
                    QObject* parent = nullptr);

    const PackageRef& owner() const { return owner_; }
    const std::string& file() const { return file_; }
    const ChordShapesDocument& document() const { return document_; }
    const SectionLoad& loadState() const { return loadState_; }
    bool isLoaded() const { return loadState_.isLoaded(); }
    const std::optional<std::string>& savedText() const { return savedText_; }
    // A change is in hand that the last write could not store.
    bool writeFailed() const { return writeFailed_; }
    const std::optional<BuilderRequest>& builderRequest() const { return builderRequest_; }
    bool showingTuning() const { return showingTuning_; }

    void load();
    void changeTuning(const Tuning& tuning);
    void changeCapo(int capo);
    // The typed name trimmed of spaces and tabs; false when nothing was added.
    bool addTypedChord(const std::string& typed);
    void editEntry(const UUID& id);
    void openBuilderForTypedName(const std::string& typed);
    void dismissBuilder();
    // What the builder hands back for `request`; true when a new chord was added.
    bool applyBuilderResult(const BuilderRequest& request, const std::string& name,
                            const std::optional<ChordShape>& shape);
    // A text dropped on the entry `target`: another entry's id moves before it.
    void dropOnCell(const QString& text, const UUID& target);
    void moveLeft(const UUID& id);
    void moveRight(const UUID& id);
    void deleteChord(const UUID& id);
    void setShowingTuning(bool showing);
    // Another part of the card's work changed the document: it is shown and written.
    void commit(ChordShapesDocument changed);

    static std::string trimmedName(const std::string& typed);

  signals:
    void documentChanged();
    void loadStateChanged();
    void builderRequestChanged();
    void showingTuningChanged();

  private:
    void store(ChordShapesDocument document);
    void save();
    void handleTuningRequest();
    int indexOf(const UUID& id) const;

    LibraryModels& models_;
    PackageRef owner_;
    std::string file_;
    ChordShapesDocument document_ = ChordShapesDocument::templateDocument();
    SectionLoad loadState_ = SectionLoad::loaded({});
    std::optional<std::string> savedText_;
    bool writeFailed_ = false;
    std::optional<BuilderRequest> builderRequest_;
    bool showingTuning_ = false;
    bool arriving_ = false;
};

}  // namespace cadrillo
