/*
 * Holds the one installed AppState as an unowned pointer; State() throws std::logic_error while
 * none is installed.
 */
#include "shell/app_state.h"

#include <stdexcept>

namespace quintar {

namespace {
AppState* currentState = nullptr;
}

AppState& State()
{
    if (!currentState)
        throw std::logic_error("no application state installed");
    return *currentState;
}

bool HasState()
{
    return currentState != nullptr;
}

void SetState(AppState* state)
{
    currentState = state;
}

} // namespace quintar
