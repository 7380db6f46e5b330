/*
 * Shows one text file of a song in an editor and ties its reads to its delayed saves. load() asks
 * for a read, adopt() puts the result on screen unless that could replace typed text, and
 * showLoadState() and showTextArea() choose between notice, editor and marked sheet. textChanged()
 * compares each edit with savedText_ and schedules save(), which moves savedText_ on after a
 * successful write. The counters askedRead_, shownRead_ and edits_ tell a late read whether it is
 * outdated or was overtaken by typing.
 */
#include "app/song/views/TextSectionView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/SettingNotices.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/SectionLoadNotice.h"
#include "app/library/LibraryModels.h"
#include "app/library/SectionFileRead.h"
#include "app/song/views/FileDropPassThrough.h"
#include "app/song/views/PendingSave.h"
#include "app/songtools/views/ChordSheetMarkupView.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/songtools/views/HistoryButton.h"
#include "app/songtools/views/KeyStrip.h"
#include "app/window/SectionHeader.h"
#include "core/library/LibraryError.h"
#include "core/model/BuiltInSection.h"
#include "core/model/Date.h"
#include "core/model/FileNaming.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

// A missing key, or any text other than exactly "true" or "1", counts as off.
bool settingIsOn(const UserDefaults& defaults, std::string_view key) {
    const auto value = defaults.data(key);
    return value && (*value == "true" || *value == "1");
}

}  // namespace

QFont TextSectionView::editorFont(std::string_view file, bool lyricsUseSystemFont) {
    if (lyricsUseSystemFont && file == *builtInFileName(BuiltInSection::lyrics))
        return systemFont(15);
    return Font::text(Font::sheet);
}

// Members are initialised in the order the header declares them, so file_ already holds the name
// when editor_ picks its font from it. The parameter file has been moved from by then and must not
// be read.
TextSectionView::TextSectionView(LibraryModels& models, PackageRef owner, std::string file,
                                 const QString& title, bool analyzesKey, QWidget* accessory,
                                 QWidget* parent)
    : QWidget(parent),
      models_(models),
      model_(models.model),
      owner_(owner),
      file_(std::move(file)),
      analyzesKey_(analyzesKey),
      header_(nullptr),
      body_(nullptr),
      editor_(new GrowingTextEditor(
          editorFont(file_, settingIsOn(models.model.defaults(), lyricsUseSystemFontKey)),
          minEditorHeight, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    history_ = new HistoryButton(models_.model, models_.texts, owner_, file_, title, trailing);
    trailingLayout->addWidget(history_);
    if (accessory) trailingLayout->addWidget(accessory);
    header_ = new SectionHeader(title, trailing, this);
    layout->addWidget(header_);
    auto* content = new QWidget;
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(10);
    if (analyzesKey_) {
        strip_ = new KeyStrip(model_.clock(), content);
        body_->addWidget(strip_);
        connect(strip_, &KeyStrip::showsMarkersChanged, this, [this] { showTextArea(); });
    }
    editor_->setParent(content);
    body_->addWidget(editor_, 1);
    layout->addWidget(new SectionBody(content, this), 1);
    FileDropPassThrough::install(editor_->viewport());
    connect(editor_, &GrowingTextEditor::edited, this, &TextSectionView::textChanged);
    // Has to exist before load() below, because adopt() asks it whether a save is pending before
    // replacing the editor's text.
    saves_ = std::make_unique<PendingSave>(models_.model, models_.texts, models_.cloudFiles, owner_,
                                           file_, [this] { load(); });
    connect(&SettingNotices::shared(), &SettingNotices::changed, this, [this](const QString& key) {
        if (key.toStdString() != lyricsUseSystemFontKey) return;
        editor_->setFont(editorFont(file_, settingIsOn(model_.defaults(), lyricsUseSystemFontKey)));
        editor_->updateGeometry();
    });
    load();
}

TextSectionView::~TextSectionView() {
    // The last flush may call save(), which reads the editor and savedText_, so it has to run
    // before either is destroyed.
    saves_.reset();
}

void TextSectionView::setFillsCard(bool fills) {
    editor_->setFillsCard(fills);
    // The marked sheet sits in a scroll area only on a filled card, so one already on screen is
    // built again in the form that now fits.
    if (markupArea_) showTextArea();
}

bool TextSectionView::showsMarkers() const {
    return strip_ && strip_->showsMarkers();
}

void TextSectionView::reload() {
    saves_->flushAndReload();
}

void TextSectionView::load() {
    // Each request gets its own number. If reads 1 and 2 are both under way, askedRead_ is 2: the
    // answer to 1 is dropped whenever it comes, and isReading() stays true until 2 is shown.
    const std::uint64_t read = ++askedRead_;
    // Nothing is typed before the first read is in: it would replace what was typed.
    if (shownRead_ == 0) editor_->setEnabled(false);
    if (!FileNaming::isPlainComponent(file_)) {
        // A hand-edited record can name a file outside the song folder: never read it.
        shownRead_ = read;
        adopt(SectionLoad::failed(LibraryError::unsafeFileName(file_).what()), false);
        return;
    }
    // edits_ is captured as it stands at the request. If it has grown when the read returns, the
    // user typed meanwhile and adopt() leaves the editor alone.
    SectionFileRead::later(models_.model, models_.cloudFiles, models_.texts, file_, owner_, this,
                           [this, read, edits = edits_](SectionLoad load) {
                               // A newer read was asked for: it reads what changed since.
                               if (read != askedRead_) return;
                               shownRead_ = read;
                               adopt(std::move(load), edits != edits_);
                           });
}

void TextSectionView::adopt(SectionLoad load, bool editedMeanwhile) {
    loadState_ = std::move(load);
    // A save that failed is still held, or one was made while the file was read: keep the
    // typed text on screen, the read may have missed it.
    if (loadState_.isLoaded() && !saves_->isPending() && !editedMeanwhile) {
        // From here on edits are compared with this text, and it is the base of the next save.
        // When the typed text is kept instead, the old base stays with it, so that save still
        // names the version the typing started from.
        savedText_ = loadState_.text();
        editor_->setTextQuietly(QString::fromStdString(savedText_));
        if (strip_) strip_->setReadText(editor_->toPlainText());
    }
    showLoadState();
    emit fileRead();
}

void TextSectionView::showLoadState() {
    delete notice_;
    // The notice's callback puts load() off to a later turn. For a file name that isn't plain,
    // load() comes straight back here and deletes the notice, which would otherwise be destroyed
    // inside its own callback.
    notice_ = new SectionLoadNotice(
        loadState_, QString::fromStdString(file_),
        [this] { QTimer::singleShot(0, this, [this] { load(); }); }, body_->parentWidget());
    body_->insertWidget(0, notice_);
    // Typing is possible only while the file is loaded, since textChanged() and save() pass over
    // text entered in any other state.
    editor_->setEnabled(loadState_.isLoaded());
    showTextArea();
}

void TextSectionView::showTextArea() {
    // Made anew each time: the marked sheet keeps nothing of its own.
    delete markupArea_;
    // markup_ is either markupArea_ itself or a child of its scroll area, so the delete ends both
    // and both pointers must be cleared.
    markupArea_ = nullptr;
    markup_ = nullptr;
    if (showsMarkers()) {
        markup_ = new ChordSheetMarkupView(editor_->toPlainText(), editor_->font());
        if (editor_->fillsCard()) {
            auto* scroll = new QScrollArea;
            scroll->setWidget(markup_);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
            scroll->viewport()->setAutoFillBackground(false);
            markupArea_ = scroll;
        } else {
            markupArea_ = markup_;
        }
        // Takes the editor's place in the layout. The editor is only hidden, so it keeps its text
        // and undo steps for when the markers are turned off.
        body_->insertWidget(body_->indexOf(editor_), markupArea_, 1);
        editor_->hide();
        return;
    }
    // An empty editor is hidden while the file is still on its way, leaving just the notice; one
    // that already has text stays visible.
    const bool arrivingEmpty =
        loadState_.kind() == SectionLoad::Kind::arriving && editor_->toPlainText().isEmpty();
    editor_->setVisible(!arrivingEmpty);
}

void TextSectionView::textChanged(const QString& text) {
    if (strip_) strip_->setText(text);
    if (!loadState_.isLoaded()) return;
    // Typing a letter and deleting it again brings back the saved text, so the waiting save is
    // dropped and nothing is written.
    if (text.toStdString() == savedText_) {
        saves_->cancel();
        return;
    }
    ++edits_;
    // save() reads the editor when it runs, not now, so several quick edits are covered by one
    // write of the newest text.
    saves_->schedule([this, owner = owner_, file = file_] { return save(owner, file); }, false);
}

bool TextSectionView::offersTyping() const {
    // isVisibleTo() asks whether the editor is hidden within this card, as it is behind the marked
    // sheet, and not whether the card itself is on screen.
    return loadState_.isLoaded() && editor_->isEnabled() && editor_->isVisibleTo(this);
}

std::optional<std::string> TextSectionView::undoName() const {
    if (!offersTyping() || !editor_->document()->isUndoAvailable()) return std::nullopt;
    return "Typing";
}

std::optional<std::string> TextSectionView::redoName() const {
    if (!offersTyping() || !editor_->document()->isRedoAvailable()) return std::nullopt;
    return "Typing";
}

void TextSectionView::undo() {
    // The same test that names the step guards it, so a call made when no step is on offer does
    // nothing.
    if (!undoName()) return;
    editor_->undo();
    editor_->ensureCursorVisible();
}

void TextSectionView::redo() {
    if (!redoName()) return;
    editor_->redo();
    editor_->ensureCursorVisible();
}

std::optional<QRect> TextSectionView::changedArea() const {
    const QRect cursor = editor_->cursorRect();
    // cursorRect() is in viewport coordinates. With the viewport at (10, 50) in the card, a cursor
    // at (4, 30) gives a rectangle at (14, 80) of the same size.
    return QRect(editor_->viewport()->mapTo(this, cursor.topLeft()), cursor.size());
}

bool TextSectionView::save(PackageRef owner, const std::string& file) {
    // With no loaded file there is nothing to write, which counts as done, not as a failed save to
    // be held.
    if (!loadState_.isLoaded()) return true;
    // Handed to the save as the version the typing started from. After success savedText_ takes
    // what base then holds; after a failure it stays as it was, so the text still counts as
    // unsaved.
    std::optional<std::string> base = savedText_;
    if (!models_.texts.saveEditedText(file, owner, editor_->toPlainText().toStdString(), base))
        return false;
    savedText_ = *base;
    // Dropped once the write has succeeded, as the cached index may still hold the old text.
    models_.selection.setCachedSearchIndex(nullptr);
    model_.rememberFingerprint();
    return true;
}

}  // namespace cadrillo
