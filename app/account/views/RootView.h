#pragma once

// The main window's content: the library window alone when no cloud service is set up,
// else the library behind the cloud gate, which owns the window's account model.

#include <QWidget>

#include <functional>
#include <memory>

#include "app/shell/MainWindow.h"

namespace cadrillo {

class AppModel;
struct LibraryModels;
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
    RootView(LibraryModels& models, UserDefaults& defaults, LibraryFactory makeLibrary,
             CloudFactory makeCloud = {}, QWidget* parent = nullptr);
    ~RootView() override;

    // Makes every main window's content a root view over the library content that
    // `library` makes (the library window's root view).
    static void install(UserDefaults& defaults, MainWindow::RootContentFactory library);

    CloudModel* cloud() const { return cloud_.get(); }
    CloudPhaseView* gate() const { return gate_; }
    QWidget* library() const { return library_; }

  private:
    std::unique_ptr<CloudModel> cloud_;
    CloudPhaseView* gate_ = nullptr;
    QWidget* library_ = nullptr;
};

}  // namespace cadrillo
