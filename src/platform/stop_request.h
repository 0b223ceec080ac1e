#pragma once

// A request to end the program, made where nothing else may be done safely:
// in a signal handler, or after an error no handler expected. Runs that let
// events through once per row stop at their next row boundary when one is
// pending; the shutdown itself then runs from the program's outermost event
// loop, never under a nested one.

namespace quintar {

// Async-signal-safe. The first request's exit status wins.
void RequestStop(int exitStatus = 0) noexcept;
bool StopRequested() noexcept;
int StopExitStatus() noexcept;
// A run the request cut short (rows of an import left unread) ends the
// program with at least `exitStatus`, as a failure, whatever asked to stop.
// Nothing changes while no stop is requested.
void RaiseStopExitStatus(int exitStatus = 1) noexcept;
// Forgets a request (tests run several programs' lives in one process).
void ClearStopRequest() noexcept;

// Marks a run that processes events once per row (an import, a picture
// import, deleting pictures row by row) for as long as it lives: the
// shutdown waits until no such run is on the stack.
class PerRowEvents {
public:
    PerRowEvents() noexcept;
    ~PerRowEvents();
    PerRowEvents(const PerRowEvents&) = delete;
    PerRowEvents& operator=(const PerRowEvents&) = delete;
};
bool PerRowEventsActive() noexcept;

} // namespace quintar
