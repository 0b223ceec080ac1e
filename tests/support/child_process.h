#pragma once

#include <functional>
#include <string>

namespace quintar::test {

// Runs `work` in a forked child process and returns the text it returned (or
// the exception it threw). A child ended by a signal adds a line naming it;
// one that does not finish within a minute is ended by its alarm as hung.
std::string RunInChild(const std::function<std::string()>& work);

} // namespace quintar::test
