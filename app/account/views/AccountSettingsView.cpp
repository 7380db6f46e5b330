/*
 * Builds the account settings as one scrolling column of sections and keeps it in step with the
 * account record and the device list. The constructor makes the widgets, fills them from the
 * record and starts the device load. Later records come in through setMe(), which refreshes the
 * profile, the plan and the deletion date. Requests run through the account actions, and their
 * answers land in the error, device and busy fields, from which updateProfile() and
 * updateDevices() redraw.
 */
#include "app/account/views/AccountSettingsView.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

#include "app/account/views/AccountDeleteSection.h"
#include "app/account/views/AccountEmailsSection.h"
#include "app/account/views/AccountSection.h"
#include "app/account/views/CloudField.h"
#include "app/account/views/CloudNotice.h"
#include "app/account/views/CloudText.h"
#include "app/account/views/ElidedLabel.h"
#include "app/account/views/MoveInSection.h"
#include "app/account/views/SpaceMeter.h"
#include "app/account/views/Tag.h"
#include "app/base/WhenFinished.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageButton.h"
#include "core/cloud/CloudAPI.h"
#include "core/text/Unicode.h"

namespace cadrillo {

const QString AccountSettingsView::fullNotice = QStringLiteral(
    "Your recordings space is full. New takes stay on this device until there's room. Upgrade to "
    "Pro, or delete takes you don't need.");
const QString AccountSettingsView::comingSoon = QStringLiteral("Coming soon");

namespace {

constexpr int columnWidth = 560;
constexpr int padding = 32;
constexpr int extraEnds = 16;
constexpr int avatarSide = 52;

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The sheet's ground behind the scrolling column.
class Ground : public QWidget {
  public:
    Ground() { Color::followTone(this); }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::ground()); }
};

// The letter on an accent circle.
class Avatar : public QLabel {
  public:
    Avatar() {
        setFixedSize(avatarSide, avatarSide);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setFont(Font::title(Font::panelTitle));
        Color::followTone(this);
    }

  protected:
    // Painted by hand instead of by QLabel, so that the letter sits on the filled circle; the
    // label still holds the text and font. The fixed square size is what makes the ellipse a
    // circle.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::defaultAccent());
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(Color::ground());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// A missing plan reads as "Free", and a kind not listed here is shown as the service wrote it.
QString AccountSettingsView::planName(const std::optional<CloudMe::Plan>& plan) {
    if (!plan || plan->kind == "free") return QStringLiteral("Free");
    if (plan->kind == "pro") return QStringLiteral("Pro");
    if (plan->kind == "betaPro") return QStringLiteral("Beta Pro");
    if (plan->kind == "owner") return QStringLiteral("Owner");
    return fromStd(plan->kind);
}

QString AccountSettingsView::initial(const CloudMe& me) {
    const std::string& source = me.user.name ? *me.user.name : me.user.email;
    // Whole grapheme clusters are taken, so a letter with a combining accent stays in one piece: "
    // élan" gives "É". A name that is present but blank gives an empty text, without turning to
    // the e-mail address.
    const auto clusters = text::graphemes(text::trimSpaces(source));
    if (clusters.empty()) return {};
    return fromStd(text::uppercased(clusters.front()));
}

bool AccountSettingsView::spaceFull(const std::optional<CloudMe::Plan>& plan) {
    // Without a limit the space is never full, and a missing use counts as 0. With a limit of 100,
    // a use of 99 is not full and 100 is.
    return plan && plan->limit && plan->used.value_or(0) >= *plan->limit;
}

AccountSettingsView::AccountSettingsView(CloudMe me, AccountActions actions,
                                         std::optional<MoveInSettings> moveIn,
                                         std::optional<QUrl> settingsPage, QWidget* parent)
    : QWidget(parent), me_(std::move(me)), actions_(std::move(actions)) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The ground grows with the viewport, so its fill also covers the area below a short column.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* ground = new Ground;
    scroll->setWidget(ground);
    scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QHBoxLayout(ground);
    outer->setContentsMargins(padding, padding + extraEnds, padding, padding + extraEnds);
    outer->addStretch(1);
    auto* column = new QWidget;
    column->setMaximumWidth(columnWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large stretch gives the column nearly all the width until it reaches its maximum; the
    // two outer stretches then share the rest and centre it. With 736 inside the margins the
    // column gets 560 and each side about 88.
    outer->addWidget(column, 1000);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);

    auto* heading = toneLabel(QStringLiteral("Account settings"), Font::title(36), &Color::ink);
    heading->setAccessibleDescription(QStringLiteral("heading"));
    layout->addWidget(heading);

    // Profile.
    auto* profile = new AccountSection(QStringLiteral("Profile"));
    auto* identity = new QWidget;
    auto* identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(0, 0, 0, 0);
    identityRow->setSpacing(14);
    avatar_ = new Avatar;
    identityRow->addWidget(avatar_);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(6);
    nameField_ = new QLineEdit;
    nameField_->setPlaceholderText(QStringLiteral("Name"));
    nameField_->setAccessibleName(QStringLiteral("Name"));
    CloudField::applyStyle(nameField_);
    connect(nameField_, &QLineEdit::returnPressed, this, &AccountSettingsView::saveName);
    fields->addWidget(nameField_);
    email_ = toneLabel(QString(), systemFont(12), &Color::mutedInk);
    fields->addWidget(email_);
    identityRow->addLayout(fields, 1);
    profile->addRow(identity);
    nameNotice_ = new CloudNotice(QString(), true);
    nameNotice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    profile->addRow(nameNotice_);
    layout->addWidget(profile);

    emails_ = new AccountEmailsSection(fromStd(me_.user.email), actions_.loadEmails, settingsPage);
    layout->addWidget(emails_);

    // Plan and space.
    auto* plan = new AccountSection(QStringLiteral("Plan and space"));
    // The plan's rows sit in a holder of their own, so buildPlan() can empty it without touching
    // the section's title and divider.
    plan_ = new QWidget;
    planRows_ = new QVBoxLayout(plan_);
    planRows_->setContentsMargins(0, 0, 0, 0);
    planRows_->setSpacing(AccountSection::spacing);
    plan->addRow(plan_);
    layout->addWidget(plan);

    // Devices.
    auto* devices = new AccountSection(QStringLiteral("Your devices"));
    deviceNotice_ = new CloudNotice(QString(), true);
    deviceNotice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    devices->addRow(deviceNotice_);
    devicesText_ = toneLabel(QString(), systemFont(14), &Color::mutedInk);
    devices->addRow(devicesText_);
    deviceList_ = new QWidget;
    deviceList_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    deviceRows_ = new QVBoxLayout(deviceList_);
    deviceRows_->setContentsMargins(0, 0, 0, 0);
    deviceRows_->setSpacing(0);
    devices->addRow(deviceList_);
    layout->addWidget(devices);

    if (moveIn) layout->addWidget(new MoveInSection(std::move(*moveIn)));

    auto* signOut = new AccountSection(QStringLiteral("Sign out"));
    auto* signOutButton = new PageButton(QStringLiteral("Sign out of Cadrillo"), false);
    connect(signOutButton, &QAbstractButton::clicked, this, [this] {
        // The account goes; the gate stops building this view.
        if (actions_.signOut) actions_.signOut();
    });
    signOut->addRow(signOutButton);
    layout->addWidget(signOut);

    // The section gets its own copy of the actions and of the date; later dates reach it through
    // setDeletingOn().
    delete_ = new AccountDeleteSection(
        me_.deletingOn ? std::optional(fromStd(*me_.deletingOn)) : std::nullopt, actions_);
    layout->addWidget(delete_);
    layout->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);

    // Everything from here on fills widgets, so it has to come after all of them exist. The name
    // field is set here and in saveName() but not in setMe(), so a new record doesn't overwrite a
    // name being typed.
    nameField_->setText(me_.user.name ? fromStd(*me_.user.name) : QString());
    updateProfile();
    buildPlan();
    // Drawn once before the load, with no list yet, so that "Loading…" shows while the answer is
    // awaited.
    updateDevices(true);
    loadDevices();
}

void AccountSettingsView::setMe(CloudMe me) {
    me_ = std::move(me);
    updateProfile();
    buildPlan();
    delete_->setDeletingOn(me_.deletingOn ? std::optional(fromStd(*me_.deletingOn)) : std::nullopt);
}

void AccountSettingsView::updateProfile() {
    avatar_->setText(initial(me_));
    email_->setText(fromStd(me_.user.email));
    nameNotice_->setText(nameError_.value_or(QString()));
    nameNotice_->setVisible(nameError_.has_value());
}

// Makes the plan rows anew from the record. The old meter is deleted with them, so a pointer taken
// from meter() must not be kept across setMe().
void AccountSettingsView::buildPlan() {
    while (QLayoutItem* item = planRows_->takeAt(0)) {
        // Deleting at once is possible because no row here handles a click: the upgrade button is
        // disabled and connected to nothing. A row with a working button would need the deferred
        // deletion used for the devices.
        delete item->widget();
        delete item;
    }
    const auto& plan = me_.plan;
    planRows_->addWidget(toneLabel(planName(plan), systemFont(13, QFont::DemiBold), &Color::ink));
    // Without a plan the meter gets a use of 0 and no limit.
    meter_ = new SpaceMeter(plan ? plan->used.value_or(0) : 0, plan ? plan->limit : std::nullopt);
    planRows_->addWidget(meter_);
    if (spaceFull(plan)) {
        auto* full = new CloudNotice(fullNotice, true);
        full->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        planRows_->addWidget(full);
    }
    // A missing plan is named "Free" above but gets no upgrade row; that takes a plan whose kind
    // is "free".
    if (plan && plan->kind == "free") {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        auto* upgrade = new PageButton(QStringLiteral("Upgrade to Pro"), true);
        upgrade->setEnabled(false);
        upgrade->setToolTip(comingSoon);
        layout->addWidget(upgrade);
        layout->addWidget(toneLabel(comingSoon, systemFont(12), &Color::mutedInk));
        layout->addStretch(1);
        planRows_->addWidget(row);
    }
}

void AccountSettingsView::loadDevices() {
    if (!actions_.loadDevices) return;
    whenFinished(actions_.loadDevices(), this,
                 [this](std::optional<std::vector<CloudDevice>> list) {
                     // A failed load leaves an earlier list in place; the failure text shows only
                     // while there has never been a list.
                     if (list) {
                         devices_ = std::move(list);
                         devicesFailed_ = false;
                     } else {
                         devicesFailed_ = true;
                     }
                     updateDevices(true);
                 });
}

// Brings the device section in line with the stored list, error and busy device. The notice and
// the status text are refreshed on both paths, the rows are replaced only with `rebuild`.
void AccountSettingsView::updateDevices(bool rebuild) {
    deviceNotice_->setText(deviceError_.value_or(QString()));
    deviceNotice_->setVisible(deviceError_.has_value());
    if (devices_) {
        devicesText_->hide();
    } else {
        devicesText_->show();
        devicesText_->setText(devicesFailed_ ? fromStd(std::string(CloudAPI::couldNotReach))
                                             : QStringLiteral("Loading…"));
        Color::setTextColor(devicesText_, devicesFailed_ ? Color::warning() : Color::mutedInk());
    }
    if (!rebuild) {
        // Only the busy mark moved: the rows stay (a pressed button is never deleted
        // while it reports its click).
        for (auto* button : deviceList_->findChildren<PageButton*>())
            button->setEnabled(!busyDevice_ ||
                               button->objectName() != QStringLiteral("signOut:") + *busyDevice_);
        return;
    }
    while (QLayoutItem* item = deviceRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // The deletion is deferred, so the old row is taken out of the list first; otherwise
            // signOutButton() and deviceRow() could still find it under the same object name as
            // its replacement.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Checked only after the old rows are gone, so without a list the section shows just its
    // status text.
    if (!devices_) return;
    for (std::size_t i = 0; i < devices_->size(); ++i) {
        const CloudDevice& device = (*devices_)[i];
        const QString id = fromStd(device.id);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("device:") + id);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 10, 0, 10);
        layout->setSpacing(10);
        layout->addWidget(new ElidedLabel(fromStd(device.name), systemFont(14), &Color::ink, 2), 1);
        if (device.current) layout->addWidget(new Tag(QStringLiteral("This device")));
        if (device.shared) layout->addWidget(new Tag(QStringLiteral("Shared computer")));
        layout->addSpacing(8);
        // The current device gets no button of its own; leaving on this device goes through the
        // "Sign out" section.
        if (!device.current) {
            auto* signOut = new PageButton(QStringLiteral("Sign out"), false);
            signOut->setObjectName(QStringLiteral("signOut:") + id);
            // An empty optional compares unequal to any id, so with no busy device the button is
            // enabled. A rebuild during a sign-out keeps that device's button disabled.
            signOut->setEnabled(busyDevice_ != id);
            connect(signOut, &QAbstractButton::clicked, this, [this, id] { signOutDevice(id); });
            layout->addWidget(signOut);
        }
        deviceRows_->addWidget(row);
        // Dividers go between rows only: three devices get two.
        if (i + 1 < devices_->size()) deviceRows_->addWidget(new Divider);
    }
}

PageButton* AccountSettingsView::signOutButton(const QString& deviceID) const {
    // Null for an id that isn't listed and for the current device, whose row has no such button.
    return deviceList_->findChild<PageButton*>(QStringLiteral("signOut:") + deviceID);
}

QWidget* AccountSettingsView::deviceRow(const QString& deviceID) const {
    return deviceList_->findChild<QWidget*>(QStringLiteral("device:") + deviceID);
}

// Runs on Return in the name field. Only a name that is non-empty after trimming and differs from
// the record's is sent; in the other cases the field goes back to the recorded name. With "Ana" on
// record, typing " Ana " sends nothing and leaves "Ana" in the field.
void AccountSettingsView::saveName() {
    const std::string typed = nameField_->text().toStdString();
    const std::string trimmed(text::trimSpaces(typed));
    if (!trimmed.empty() && (!me_.user.name || trimmed != *me_.user.name)) {
        if (!actions_.rename) return;
        whenFinished(actions_.rename(fromStd(trimmed)), this,
                     [this](std::optional<QString> message) {
                         // Only the error is taken from the answer, and no message clears an
                         // earlier one. The record keeps its old name until setMe() brings the new
                         // one.
                         nameError_ = std::move(message);
                         updateProfile();
                     });
        return;
    }
    nameField_->setText(me_.user.name ? fromStd(*me_.user.name) : QString());
}

void AccountSettingsView::signOutDevice(const QString& id) {
    if (!actions_.signOutDevice) return;
    busyDevice_ = id;
    // Called while the pressed button is still reporting its click, so the rows must not be
    // rebuilt here.
    updateDevices(false);
    whenFinished(actions_.signOutDevice(id), this, [this](std::optional<QString> message) {
        deviceError_ = std::move(message);
        // On success the list is asked for again instead of removing the row here, so what is
        // shown is what the service answers. On failure the rows stay and the notice shows the
        // message.
        if (!deviceError_) loadDevices();
        busyDevice_.reset();
        // Runs after the busy mark is cleared, so that the button is enabled again and the error
        // notice is brought up to date.
        updateDevices(false);
    });
}

}  // namespace cadrillo
