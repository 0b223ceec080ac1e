#pragma once

// Which counter made a movement: the host and the user the program runs as.

#include <string>

namespace quintar::stock {

struct Counter {
    std::string host;
    std::string user;
};

// This process's host name and user name, each cut to the fields' sizes.
Counter ThisCounter();

} // namespace quintar::stock
