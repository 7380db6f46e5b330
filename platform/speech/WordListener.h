#pragma once

// The words sung or spoken in a take, each with the time it was heard: the take read block
// by block into one 16 kHz channel (the stop token looked at between blocks), then heard
// as one utterance by the recogniser, which searches a language model made from the
// song's own lyric lines.

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/analysis/AudioFileReader.h"
#include "core/follow/HeardWord.h"
#include "core/model/UserError.h"
#include "platform/speech/PocketSphinxWords.h"

namespace cadrillo::WordListener {

class Failure : public UserError {
  public:
    enum class Case { unavailable };

    explicit Failure(Case which = Case::unavailable)
        : UserError("Couldn't listen for words on this device."), case_(which) {}
    Case which() const { return case_; }

  private:
    Case case_;
};

// The heard words in time order, only those where a voice sounds (VoiceGate); empty when
// nothing was recognised or nothing sounds.
// `downloadNotice` would announce a download of the speech model; the model ships with
// the system, so it is never called. Throws what opening the file throws, Failure when
// the speech model is missing or does not load, AudioFileError when a read fails, and
// Cancelled once the stop token is set. Without a lyric word the recogniser's general
// model is searched. The lyrics' language model is written to `lyricsModel` for the
// recogniser to load, made new at 0600 (never over a file or through a link: Failure) in a
// folder the caller has made private, and removed again once it is loaded.
std::vector<HeardWord> listen(
    const std::filesystem::path& file, const std::vector<std::string>& lyricLines,
    const std::function<void()>& downloadNotice, std::stop_token stop,
    const AudioFileOpener& opener, const std::filesystem::path& lyricsModel,
    const std::filesystem::path& modelFolder = PocketSphinxWords::defaultModelFolder());

// A line's words as the recogniser's dictionary spells them: runs of letters, digits and
// apostrophes in lower case, without apostrophes at their ends.
std::vector<std::string> dictionaryWords(const std::string& line);

// A bigram language model in ARPA text: the lyric words, each line's word pairs, a line's
// last word followed by the next line's first, every line able to begin and end the
// utterance; what the lyrics never join keeps a small share by backing off. Empty when
// the lines hold no word.
std::string bigramModel(const std::vector<std::string>& lyricLines);

}  // namespace cadrillo::WordListener
