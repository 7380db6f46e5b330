#pragma once

// The MusicXML pieces that several writers share (text escaping, chord kinds and the
// harmony element) are declared with the score's document writer.
#include "core/score/MusicXMLExport.h"
