/*
 * Keeps the stop request as one lock-free atomic status, where -1 means none. RequestStop sets it
 * only from -1. RaiseStopExitStatus only raises it while a stop is pending. ClearStopRequest
 * resets it. A plain counter holds how many PerRowEvents objects are alive.
 */
#include "platform/stop_request.h"

#include <atomic>

namespace quintar {

namespace {

// Lock-free, so a signal handler may set it; -1 while nothing is requested.
std::atomic<int> requestedStatus { -1 };
static_assert(std::atomic<int>::is_always_lock_free);

int perRowRuns = 0;

} // namespace

void RequestStop(int exitStatus) noexcept
{
    int none = -1;
    // The exchange succeeds only while the status is still -1, so a second request leaves the
    // first status in place.
    requestedStatus.compare_exchange_strong(none, exitStatus);
}

bool StopRequested() noexcept
{
    return requestedStatus.load() >= 0;
}

int StopExitStatus() noexcept
{
    const int status = requestedStatus.load();
    return status < 0 ? 0 : status;
}

void RaiseStopExitStatus(int exitStatus) noexcept
{
    int current = requestedStatus.load();
    // A failed weak exchange reloads `current` and retries. For example, 0 raised to 1 becomes 1,
    // while 3 stays 3.
    while (current >= 0 && current < exitStatus && !requestedStatus.compare_exchange_weak(current, exitStatus)) { }
}

void ClearStopRequest() noexcept
{
    requestedStatus.store(-1);
}

PerRowEvents::PerRowEvents() noexcept
{
    ++perRowRuns;
}

PerRowEvents::~PerRowEvents()
{
    --perRowRuns;
}

bool PerRowEventsActive() noexcept
{
    return perRowRuns > 0;
}

} // namespace quintar
