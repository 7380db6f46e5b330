#pragma once

// Registers the app with the desktop as the handler of "cadrillo:" URLs, so the browser
// can hand the cloud sign-in callback back to the running app.

#include <filesystem>
#include <string>

namespace cadrillo::URLSchemeHandler {

// The desktop entry that names the executable as the opener of "cadrillo:" URLs.
std::string desktopEntry(const std::filesystem::path& executable);

// Writes that entry as "app.cadrillo.Cadrillo.desktop" into the user's applications
// folder ($XDG_DATA_HOME/applications) and makes it the default handler of the scheme
// with xdg-mime, so the browser can hand the sign-in callback back. False when either
// step fails.
bool registerExecutable(const std::filesystem::path& executable);

}  // namespace cadrillo::URLSchemeHandler
