#pragma once

// The top of a song page: where the song lives, its art, its title, a wrapping row of
// the record's most used fields (status, tempo, key, time signature) and the current
// take. Every change goes to the page model at once; only the tempo and key drafts wait
// for Return, focus loss, a flush or the header going away.

#include <QWidget>

#include <filesystem>
#include <optional>
#include <vector>

#include "app/song/SongHeaderModel.h"
#include "app/song/SongPageModel.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SongNode.h"
#include "core/model/SongMeta.h"

class QComboBox;
class QHBoxLayout;
class QSpacerItem;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace cadrillo {

class AppModel;
struct LibraryModels;
class ArtWell;
class FollowSwitch;
class PageMenu;
class CurrentTakePicker;
class EditableTitle;
class FindKeyButton;
class FlowRow;
class StatusDot;
class TuningChip;

class SongHeader : public QWidget {
    Q_OBJECT

  public:
    static constexpr double compactBelow = 900;

    // Shows the page's song.
    // `expectedWidth` is the width the page will give the header, as far as it knows.
    SongHeader(SongPageModel& page, double expectedWidth, QWidget* parent = nullptr);
    ~SongHeader() override;

    static bool isCompact(double width) { return width < compactBelow; }
    static QString locationText(const LibrarySnapshot& snapshot, const UUID& songID) {
        return SongHeaderModel::locationText(snapshot, songID);
    }
    static std::vector<TimeSignature> timeSignatureChoices(const TimeSignature& current) {
        return SongHeaderModel::timeSignatureChoices(current);
    }

    void setSong(const SongNode& song, std::optional<std::filesystem::path> artURL);
    bool compact() const { return compact_; }
    double titleSize() const { return compact_ ? 44 : 56; }

    QLineEdit* bpmField() const { return bpm_; }
    QLineEdit* keyField() const { return key_; }
    QComboBox* statusMenu() const { return status_; }
    QComboBox* timeSignatureMenu() const { return meter_; }
    QLabel* locationLabel() const { return location_; }
    EditableTitle* title() const { return title_; }
    ArtWell* artWell() const { return art_; }
    PageMenu* pageMenu() const { return pageMenu_; }
    // None without a takes model.
    FollowSwitch* followSwitch() const { return followSwitch_; }
    // The lyric sheet button before the page menu, when the application provides one.
    QWidget* lyricSheetButton() const { return lyricSheet_; }
    CurrentTakePicker* takePicker() const { return picker_; }
    FindKeyButton* findKeyButton() const { return findKey_; }
    TuningChip* tuningChip() const { return chip_; }

    void commitBPM();
    void commitKey();
    // The Find Key button's use: the key's name into the field and the record as it is.
    void useFoundKey(const QString& name);
    void setStatus(SongStatus status);
    void setTimeSignature(const TimeSignature& meter);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void syncFields();
    void applyWidth(double width);
    void makeTitle();
    void showArt();
    void makeArtWell();
    void placeButtons();
    void fillMenus();

    SongHeaderModel decisions_;
    LibraryModels& models_;
    AppModel& model_;
    SongNode song_;
    std::optional<std::filesystem::path> artURL_;
    bool compact_ = false;
    QVBoxLayout* column_;
    QLabel* location_;
    QHBoxLayout* row_ = nullptr;
    ArtWell* art_ = nullptr;
    PageMenu* pageMenu_ = nullptr;
    FollowSwitch* followSwitch_ = nullptr;
    QWidget* buttons_ = nullptr;
    QWidget* lyricSheet_ = nullptr;
    QSpacerItem* spacer_ = nullptr;
    EditableTitle* title_ = nullptr;
    StatusDot* dot_;
    QComboBox* status_ = nullptr;
    QLineEdit* bpm_ = nullptr;
    QLineEdit* key_ = nullptr;
    FindKeyButton* findKey_ = nullptr;
    QComboBox* meter_ = nullptr;
    CurrentTakePicker* picker_;
    TuningChip* chip_ = nullptr;
    bool filling_ = false;
};

}  // namespace cadrillo
