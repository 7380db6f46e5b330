/*
 * Writes a desktop entry that starts a given executable with a URL, then has xdg-mime make it the
 * default for the scheme. The entry must be on disk first, since xdg-mime is given only its file
 * name; a failed write returns false before the tool runs.
 */
#include "platform/webauth/URLSchemeHandler.h"

#include <cstdlib>

#include "core/library/CoordinatedFile.h"
#include "platform/webauth/DesktopCommand.h"

namespace fs = std::filesystem;

namespace cadrillo::URLSchemeHandler {

namespace {

constexpr const char* entryName = "app.cadrillo.Cadrillo.desktop";

// An argument of the Exec key, quoted as desktop entries want it.
std::string quoted(const std::string& argument) {
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

fs::path applicationsFolder() {
    // An unset, empty or relative value is passed over for the folder under the home directory.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return fs::path(data) / "applications";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/") / ".local/share/applications";
}

}  // namespace

std::string desktopEntry(const fs::path& executable) {
    std::string exec = quoted(executable.string());
    // The Exec value is itself a string value: its backslashes are escaped once more.
    std::string escaped;
    // A `$` in the path left `quoted` as `\$` and becomes `\\$` here; a backslash ends up as four.
    // The enclosing quotes stay single.
    for (char c : exec) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Cadrillo\n"
           "Exec=" +
           escaped +
           " %u\n"
           "MimeType=x-scheme-handler/cadrillo;\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

bool registerExecutable(const fs::path& executable) {
    try {
        const fs::path folder = applicationsFolder();
        fs::create_directories(folder);
        CoordinatedFile::write(desktopEntry(fs::absolute(executable)), folder / entryName);
    } catch (const std::exception&) {
        return false;
    }
    return runDesktopCommand({"xdg-mime", "default", entryName, "x-scheme-handler/cadrillo"});
}

}  // namespace cadrillo::URLSchemeHandler
