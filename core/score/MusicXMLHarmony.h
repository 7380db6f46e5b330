#pragma once

// The MusicXML pieces that several writers share: text escaping and the harmony element
// of a chord name. The score's document writer grows around them.

#include <map>
#include <string>
#include <string_view>

namespace cadrillo::MusicXMLExport {

// Chord-quality suffix to MusicXML kind; a suffix not listed is "other".
const std::map<std::string, std::string>& chordKinds();

// "&", "<", ">" and the double quote as entities, in that order; apostrophes as they are.
std::string escaped(std::string_view text);

// The <harmony> element of a chord name on one line, with `trailing` placed just before
// its end tag. A name that is no chord is shown as written over a hidden root.
std::string harmony(std::string_view name, std::string_view trailing = {});

}  // namespace cadrillo::MusicXMLExport
