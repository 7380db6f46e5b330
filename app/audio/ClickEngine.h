#pragma once

// The one audio engine of the process on which the click (and later the parts) sound.

#include <memory>

#include "core/model/UserError.h"

namespace cadrillo {

class ClickEngine {
  public:
    // Why the engine could not start, in words for the user.
    class StartFailure : public UserError {
      public:
        using UserError::UserError;
    };

    virtual ~ClickEngine() = default;

    // Starts the audio output; throws StartFailure when it cannot.
    virtual void startEngine() = 0;
    // Pauses the output; the engine keeps its state.
    virtual void pauseEngine() = 0;
    virtual bool isRunning() const = 0;
};

// The engine of a build that has no audio output yet: every start fails and says so.
class UnavailableClickEngine : public ClickEngine {
  public:
    void startEngine() override;
    void pauseEngine() override {}
    bool isRunning() const override { return false; }
};

}  // namespace cadrillo
