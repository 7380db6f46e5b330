#pragma once

// Background work that writes nothing (a sound's load, a follow, an analysis): a quit calls
// it off through its stop source and, once what must be written is, ends the process without
// waiting for it. The work holds a Hold for as long as it runs.

#include <stop_token>
#include <vector>

class QThreadPool;

namespace cadrillo::DispensableWork {

class Hold {
  public:
    // `stop` is asked to stop at a quit, at once when the quit has begun already.
    explicit Hold(std::stop_source stop = std::stop_source(std::nostopstate));
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

  private:
    unsigned long id_;
};

// The quit has begun: every hold's work is asked to stop, and every later one's at once.
void callOff();
// A quit of the application object that called it off is over (another may be made).
void resume();
bool calledOff();

// Holds now, all of them and those on threads of a QThreadPool.
int running();
int runningOnPools();

// Waits until the pools run nothing but held work; what they have queued is started first,
// on threads beside those the held work keeps.
void waitForTheRest(const std::vector<QThreadPool*>& pools);

}  // namespace cadrillo::DispensableWork
