#pragma once

// The application's models as the views receive them: the library controller's handle
// and its companions, and the nine feature models. They are made by the application,
// live as long as the process and are never replaced, so views hold plain pointers to
// them.

namespace cadrillo {

class AppModel;
struct LibraryModels;
class MetronomeModel;
class TakesModel;
class NowPlayingModel;
class StemSplitModel;
class PartsModel;
class TabsModel;
class DrumsModel;
class TunerModel;

struct ViewEnvironment {
    AppModel* model = nullptr;
    LibraryModels* models = nullptr;
    MetronomeModel* metronome = nullptr;
    TakesModel* takes = nullptr;
    NowPlayingModel* nowPlaying = nullptr;
    StemSplitModel* stems = nullptr;
    PartsModel* parts = nullptr;
    TabsModel* tabs = nullptr;
    DrumsModel* drums = nullptr;
    TunerModel* tuner = nullptr;
};

}  // namespace cadrillo
