#pragma once

// The library controller's handle and its companions, made together, each after those
// it needs, and gone in the reverse order once the background work they started is
// done. The application makes one; views take the companions they use.

#include <memory>

#include "app/library/AppModel.h"
#include "app/library/CloudUIState.h"
#include "app/library/CorkboardEdits.h"
#include "app/library/CoverArt.h"
#include "app/library/LibraryCloudFiles.h"
#include "app/library/LibraryImports.h"
#include "app/library/LibraryItems.h"
#include "app/library/LibraryOpening.h"
#include "app/library/LibrarySelection.h"
#include "app/library/LibrarySetLists.h"
#include "app/library/LibraryTakes.h"
#include "app/library/LibraryTexts.h"
#include "app/library/LibraryWatch.h"
#include "app/library/LyricSheets.h"
#include "app/library/PackageExports.h"
#include "app/library/SongRecords.h"

namespace cadrillo {

struct LibraryModels {
    // With a model of their own, or beside one made and owned elsewhere, which must
    // outlive them.
    explicit LibraryModels(AppModel::Services services);
    explicit LibraryModels(AppModel& model);
    ~LibraryModels();

    LibraryModels(const LibraryModels&) = delete;
    LibraryModels& operator=(const LibraryModels&) = delete;

  private:
    std::unique_ptr<AppModel> ownModel_;

  public:
    AppModel& model;
    CloudUIState cloudUI;
    CoverArt art{model};
    LibraryCloudFiles cloudFiles{model};
    LibrarySelection selection{model, art};
    LibraryTexts texts{model, cloudFiles};
    LibraryWatch watch{model, cloudUI, cloudFiles, texts};
    SongRecords records{model};
    LibraryItems items{model, selection};
    CorkboardEdits corkboard{model, records};
    LibraryTakes takes{model};
    LibraryImports imports{model, watch};
    LibrarySetLists setLists{model, selection};
    PackageExports exports{model, texts};
    LyricSheets lyricSheets{model, art};
    // Last: deciding the start-up reads the settings and starts the launch cap.
    LibraryOpening opening{model, cloudUI, cloudFiles};
};

}  // namespace cadrillo
