/*
 * Builds the row of controls at the top of a song page and keeps it in step with the song. Edits
 * travel one way, from a control through decisions_ to the page model; the stored result comes
 * back through setSong, which refreshes the controls from song_. The tempo and key fields are
 * drafts: they are committed on Return, focus loss, flush and destruction, and syncFields leaves a
 * field with the focus alone. Width acts separately: applyWidth swaps the art well, title size and
 * button place when the compact limit is crossed, and must run once before setSong, which needs
 * the art well.
 */
#include "app/song/views/SongHeader.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>

#include <algorithm>

#include "app/follow/views/FollowSwitch.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/FlowRow.h"
#include "app/kit/StatusDot.h"
#include "app/library/LibraryModels.h"
#include "app/pages/ArtWell.h"
#include "app/pages/LibraryPages.h"
#include "app/song/views/CurrentTakePicker.h"
#include "app/songtools/views/FindKeyButton.h"
#include "app/songtools/views/TuningChip.h"
#include "app/window/OfflineBadge.h"
#include "app/window/PageMenu.h"
#include "core/model/BuiltInSection.h"

namespace cadrillo {

namespace {

// A rounded field holder filled with the card fill.
class Capsule : public QWidget {
  public:
    explicit Capsule(QWidget* parent) : QWidget(parent) {
        setMinimumHeight(28);
        Color::followTone(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::cardFill());
        // Half the height as radius gives round ends: 14 at the minimum height of 28.
        const double radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

QFont typewriter(double size) {
    return Font::text(size);
}

QFont rowFont() {
    QFont font;
    font.setPointSizeF(14);
    return font;
}

}  // namespace

SongHeader::SongHeader(SongPageModel& page, double expectedWidth, QWidget* parent)
    : QWidget(parent),
      decisions_(page),
      models_(page.models()),
      model_(page.appModel()),
      song_(page.song()),
      artURL_(page.artURL()),
      column_(new QVBoxLayout),
      location_(new QLabel(this)),
      dot_(new StatusDot(song_.meta.status, this)),
      picker_(new CurrentTakePicker(page, this)) {
    auto* layout = new QHBoxLayout(this);
    row_ = layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    QFont locationFont;
    locationFont.setPointSizeF(13);
    location_->setFont(locationFont);
    Color::followTone(location_, [this] { Color::setTextColor(location_, Color::mutedInk()); });
    column_->addWidget(location_);
    // Sized for the width the page expects, so the first layout keeps what is built here.
    compact_ = isCompact(expectedWidth);
    // Needs compact_ set, since titleSize() reads it, and the location label in the column, since
    // the title goes in at index 1, right under it.
    makeTitle();

    auto* fields = new QWidget(this);
    auto* row = new FlowRow(10, fields);
    row->setContentsMargins(0, 2, 0, 0);
    fields->setFont(rowFont());

    auto* statusChip = new QWidget(fields);
    auto* statusLayout = new QHBoxLayout(statusChip);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    dot_->setParent(statusChip);
    // The fields are made in their places: a drop-down whose font changes as it moves
    // makes its whole pop-up list at once.
    status_ = new QComboBox(statusChip);
    status_->setAccessibleName(QStringLiteral("Status"));
    statusLayout->addWidget(dot_, 0, Qt::AlignVCenter);
    statusLayout->addWidget(new OfflineBadge(models_.cloudFiles, song_.meta.id, statusChip), 0,
                            Qt::AlignVCenter);
    statusLayout->addWidget(status_);
    row->addWidget(statusChip);

    auto* tempo = new Capsule(fields);
    auto* tempoLayout = new QHBoxLayout(tempo);
    tempoLayout->setContentsMargins(10, 0, 10, 0);
    tempoLayout->setSpacing(4);
    bpm_ = new QLineEdit(tempo);
    bpm_->setPlaceholderText(QStringLiteral("BPM"));
    bpm_->setAccessibleName(QStringLiteral("BPM"));
    bpm_->setFont(typewriter(15));
    bpm_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bpm_->setFixedWidth(36);
    bpm_->setFrame(false);
    Color::clearGround(bpm_);
    auto* bpmWord = new QLabel(QStringLiteral("BPM"), tempo);
    Color::followTone(bpmWord, [bpmWord] { Color::setTextColor(bpmWord, Color::mutedInk()); });
    tempoLayout->addWidget(bpm_, 0, Qt::AlignVCenter);
    tempoLayout->addWidget(bpmWord, 0, Qt::AlignVCenter);
    row->addWidget(tempo);

    auto* keyChip = new Capsule(fields);
    auto* keyLayout = new QHBoxLayout(keyChip);
    keyLayout->setContentsMargins(10, 0, 10, 0);
    keyLayout->setSpacing(2);
    key_ = new QLineEdit(keyChip);
    key_->setPlaceholderText(QStringLiteral("Key"));
    key_->setAccessibleName(QStringLiteral("Key"));
    key_->setFont(typewriter(15));
    key_->setFixedWidth(92);
    key_->setFrame(false);
    Color::clearGround(key_);
    keyLayout->addWidget(key_, 0, Qt::AlignVCenter);
    findKey_ = new FindKeyButton(
        models_.model, models_.texts, song_, [this](const QString& name) { useFoundKey(name); },
        keyChip);
    keyLayout->addWidget(findKey_, 0, Qt::AlignVCenter);
    row->addWidget(keyChip);

    meter_ = new QComboBox(fields);
    meter_->setAccessibleName(QStringLiteral("Time signature"));
    row->addWidget(meter_);
    chip_ = new TuningChip(models_.texts, models_.records, models_.selection, song_,
                           std::string(*builtInFileName(BuiltInSection::chordShapes)), fields);
    row->addWidget(chip_);
    column_->addWidget(fields);

    picker_->setFont(rowFont());
    column_->addWidget(picker_);
    layout->addLayout(column_, 1);
    // The page's buttons stay together, the page menu last, wherever the header puts them.
    buttons_ = new QWidget(this);
    auto* group = new QHBoxLayout(buttons_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(8);
    // Without a takes model there is no switch, and followSwitch_ stays null, which setSong checks
    // for.
    if (page.takes()) {
        followSwitch_ = new FollowSwitch(*page.takes(), song_, buttons_);
        followSwitch_->setFont(rowFont());
        group->addWidget(followSwitch_, 0, Qt::AlignBottom);
    }
    lyricSheet_ = LibraryPages::lyricSheet(models_, {song_.meta.id},
                                           QString::fromStdString(song_.meta.title));
    if (lyricSheet_) group->addWidget(lyricSheet_, 0, Qt::AlignBottom);
    pageMenu_ = new PageMenu(models_, PackageRef::song(song_.meta.id),
                             QString::fromStdString(song_.meta.title), buttons_);
    pageMenu_->setFont(rowFont());
    group->addWidget(pageMenu_, 0, Qt::AlignBottom);

    for (QLineEdit* field : {bpm_, key_})
        Color::followTone(field, [field] { Color::setTextColor(field, Color::ink()); });
    // returnPressed says nothing when the focus just moves away, so the filter watches both fields
    // for focus loss.
    bpm_->installEventFilter(this);
    key_->installEventFilter(this);
    connect(bpm_, &QLineEdit::returnPressed, this, &SongHeader::commitBPM);
    connect(key_, &QLineEdit::returnPressed, this, &SongHeader::commitKey);
    // activated fires on the user's choice only, so the index set in fillMenus doesn't come back
    // as an edit.
    connect(status_, &QComboBox::activated, this, [this](int index) {
        setStatus(EnumNames<SongStatus>::cases[static_cast<std::size_t>(index)].first);
    });
    // The choices are worked out again from the same time signature fillMenus used, so the index
    // still points at the entry shown; an index outside the list is ignored.
    connect(meter_, &QComboBox::activated, this, [this](int index) {
        const auto choices = SongHeaderModel::timeSignatureChoices(song_.meta.timeSignature);
        if (index >= 0 && index < static_cast<int>(choices.size()))
            setTimeSignature(choices[static_cast<std::size_t>(index)]);
    });
    connect(&models_.texts, &LibraryTexts::flushRequestChanged, this, [this] {
        commitBPM();
        commitKey();
    });

    // In this order: applyWidth makes the art well, as art_ is still null, and setSong then uses
    // it. Given its own song_, setSong sees no change in the record and leaves the tempo and key
    // empty, so syncFields fills them.
    applyWidth(expectedWidth);
    setSong(song_, artURL_);
    syncFields();
}

// The fields still exist here, as child widgets are deleted after this body, so a draft not yet
// committed is read and stored. The just-created mark is cleared so that a later header of the
// same song doesn't take the focus for its title.
SongHeader::~SongHeader() {
    commitBPM();
    commitKey();
    if (models_.selection.justCreatedID() == song_.meta.id)
        models_.selection.setJustCreatedID(std::nullopt);
}

void SongHeader::setSong(const SongNode& song, std::optional<std::filesystem::path> artURL) {
    // Compared before song_ is replaced. Only a change in the record refills tempo and key, so a
    // draft survives a call that brings, say, just new art.
    const bool recordChanged = !(song.meta == song_.meta);
    song_ = song;
    artURL_ = std::move(artURL);
    location_->setText(locationText(model_.snapshot(), song_.meta.id));
    if (title_ && title_->title() != QString::fromStdString(song_.meta.title))
        title_->setTitle(QString::fromStdString(song_.meta.title));
    dot_->setStatus(song_.meta.status);
    fillMenus();
    picker_->setSong(song_);
    findKey_->setSong(song_);
    chip_->setSong(song_);
    if (followSwitch_) followSwitch_->setSong(song_);
    showArt();
    if (recordChanged) syncFields();
}

void SongHeader::fillMenus() {
    filling_ = true;
    if (status_->count() == 0)
        for (const auto& [status, name] : EnumNames<SongStatus>::cases)
            status_->addItem(SongHeaderModel::statusTitle(status));
    // The enum's value serves as the index, which holds only while the cases are listed in the
    // order of the values, from zero and without gaps.
    status_->setCurrentIndex(static_cast<int>(song_.meta.status));
    const auto choices = timeSignatureChoices(song_.meta.timeSignature);
    QStringList names;
    for (const TimeSignature& meter : choices)
        names.append(QString::fromStdString(meter.description()));
    // Filled again only when the choices change: every change of the song comes here.
    bool same = meter_->count() == names.size();
    // Counts are compared first, then the names until one differs: a menu of A and B against
    // choices A and C stops at index 1 and is refilled.
    for (int i = 0; same && i < names.size(); ++i)
        same = meter_->itemText(i) == names[i];
    if (!same) {
        meter_->clear();
        meter_->addItems(names);
    }
    meter_->setCurrentIndex(
        static_cast<int>(std::ranges::find(choices, song_.meta.timeSignature) - choices.begin()));
    filling_ = false;
}

void SongHeader::syncFields() {
    // A field being typed in keeps its draft; its commit comes when the focus leaves. A song
    // without a key shows an empty field.
    if (!bpm_->hasFocus()) bpm_->setText(SongHeaderModel::bpmText(song_.meta.bpm));
    if (!key_->hasFocus()) key_->setText(QString::fromStdString(song_.meta.key.value_or("")));
}

void SongHeader::commitBPM() {
    // The model hands back the text to show, so the field ends up with what it returned rather
    // than with the raw draft.
    bpm_->setText(decisions_.commitBPM(bpm_->text()));
}

void SongHeader::commitKey() {
    decisions_.commitKey(key_->text());
}

void SongHeader::useFoundKey(const QString& name) {
    // Written first: clearing the focus of key_ below runs commitKey through the event filter,
    // which would otherwise store the older draft.
    key_->setText(name);
    // Neither field keeps the focus, so the stored key shows once the page reloads.
    for (QLineEdit* field : {bpm_, key_})
        if (field->hasFocus()) field->clearFocus();
    decisions_.useFoundKey(name);
}

void SongHeader::setStatus(SongStatus status) {
    decisions_.setStatus(status);
}

void SongHeader::setTimeSignature(const TimeSignature& meter) {
    decisions_.setTimeSignature(meter);
}

bool SongHeader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == bpm_) commitBPM();
        if (watched == key_) commitKey();
    }
    // Passed on, so the field still handles its own focus loss.
    return QWidget::eventFilter(watched, event);
}

void SongHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void SongHeader::applyWidth(double width) {
    const bool compact = isCompact(width);
    // A width on the same side of the limit changes nothing, except on the first call, when there
    // is no art well yet. At 900 the title is 56 and the well 120; at 899 they are 44 and 96.
    if (art_ && compact == compact_) return;
    compact_ = compact;
    makeArtWell();
    // The same title in its new size: a title being typed stays as it is.
    title_->setTitleFont(Font::title(titleSize()));
    placeButtons();
}

void SongHeader::makeTitle() {
    title_ = new EditableTitle(QString::fromStdString(song_.meta.title), titleSize(), std::nullopt,
                               this);
    title_->followFlushRequests(models_.texts);
    title_->setFocusOnAppear(models_.selection.justCreatedID() == song_.meta.id);
    title_->onCommit = [this](const QString& text) { decisions_.rename(text); };
    column_->insertWidget(1, title_);
}

void SongHeader::showArt() {
    art_->setArtURL(artURL_);
    // Only art shown can be removed; the model leaves an album's art alone.
    if (artURL_) {
        const UUID id = song_.meta.id;
        art_->onRemove = [this, id] { models_.items.removeArt(PackageRef::song(id)); };
    } else {
        art_->onRemove = nullptr;
    }
}

void SongHeader::placeButtons() {
    if (!buttons_) return;
    // Taken out of both layouts, as the buttons may sit in either; the one that doesn't hold them
    // ignores the call.
    row_->removeWidget(buttons_);
    column_->removeWidget(buttons_);
    if (spacer_) {
        // removeItem gives up ownership without deleting, so the spacer is deleted here.
        row_->removeItem(spacer_);
        delete spacer_;
        spacer_ = nullptr;
    }
    if (compact_) {
        // Under the take picker.
        column_->addWidget(buttons_, 0, Qt::AlignLeft);
    } else {
        spacer_ = new QSpacerItem(16, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        row_->addItem(spacer_);
        row_->addWidget(buttons_, 0, Qt::AlignBottom);
    }
    buttons_->show();
}

void SongHeader::makeArtWell() {
    // The size is handed over when the well is made, so crossing the compact limit makes a new
    // one.
    auto* well = new ArtWell(models_.art, models_.model.services().workFolder, artURL_,
                             QString::fromStdString(song_.meta.title), compact_ ? 96 : 120, this);
    const UUID id = song_.meta.id;
    well->onSet = [this, id](const std::filesystem::path& image) {
        models_.items.setArt(PackageRef::song(id), image);
    };
    if (art_) {
        // replaceWidget puts the new well in the old one's place and returns the old layout item,
        // which the caller owns; the old well itself is still a child of the header and is deleted
        // separately.
        delete row_->replaceWidget(art_, well);
        delete art_;
    } else {
        row_->insertWidget(0, well, 0, Qt::AlignBottom);
    }
    // Set before showArt, which works on art_ and gives the new well its remove handler.
    art_ = well;
    showArt();
}

}  // namespace cadrillo
