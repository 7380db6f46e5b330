#pragma once

// A panel in which the user picks files or folders to open. The application fills it
// with a file dialog; tests answer it themselves.

#include <filesystem>
#include <string>
#include <vector>

namespace cadrillo {

class OpenPanel {
  public:
    struct Request {
        std::string title;
        std::string message;
        // Files with these extensions (without the dot) may be chosen.
        std::vector<std::string> fileExtensions;
        bool canChooseFolders = false;
        bool allowsMultipleSelection = false;
    };

    virtual ~OpenPanel() = default;

    // Shows the panel modally and answers the chosen items in the panel's order;
    // nothing when the user cancelled.
    virtual std::vector<std::filesystem::path> run(const Request& request) = 0;
};

}  // namespace cadrillo
