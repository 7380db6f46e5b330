#pragma once

// The main window's content: the library window alone when no cloud service is set up,
// else the library behind the cloud gate, which owns the window's account model.

#include <QWidget>

#include <functional>
#include <memory>

namespace cadrillo {

class AppModel;
class CloudModel;
class CloudPhaseView;
class UserDefaults;

class RootView : public QWidget {
    Q_OBJECT

  public:
    using LibraryFactory = std::function<QWidget*(QWidget* parent)>;
    using CloudFactory = std::function<std::unique_ptr<CloudModel>(UserDefaults&)>;

    // The account model comes from `makeCloud` (CloudModel::make when not given), once;
    // none means the library alone, for the life of the view.
    RootView(AppModel& model, UserDefaults& defaults, LibraryFactory makeLibrary,
             CloudFactory makeCloud = {}, QWidget* parent = nullptr);
    ~RootView() override;

    CloudModel* cloud() const { return cloud_.get(); }
    CloudPhaseView* gate() const { return gate_; }
    QWidget* library() const { return library_; }

  private:
    std::unique_ptr<CloudModel> cloud_;
    CloudPhaseView* gate_ = nullptr;
    QWidget* library_ = nullptr;
};

}  // namespace cadrillo
