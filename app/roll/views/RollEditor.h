#pragma once

// The piano roll over any host: makes the roll's controller when first shown and keeps it,
// with its first host, for the editor's life. A different host needs a new editor.

#include <QWidget>

#include <memory>

namespace cadrillo {

class AppClock;
class RollBody;
class RollController;
class RollHost;
class UserDefaults;

class RollEditor : public QWidget {
    Q_OBJECT

  public:
    RollEditor(std::shared_ptr<RollHost> host, bool editable, UserDefaults& defaults,
               AppClock& clock, QWidget* parent = nullptr);
    ~RollEditor() override;

    RollHost& host() const { return *host_; }
    bool editable() const { return editable_; }
    void setEditable(bool editable);
    // None until the editor is first shown.
    RollController* roll() const { return roll_.get(); }
    RollBody* body() const { return body_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::shared_ptr<RollHost> host_;
    bool editable_;
    UserDefaults& defaults_;
    AppClock& clock_;
    std::unique_ptr<RollController> roll_;
    RollBody* body_ = nullptr;
};

}  // namespace cadrillo
