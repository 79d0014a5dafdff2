#pragma once
// indiserver listens on every address and has no option to keep to loopback, so a test
// process that runs one first moves into a network namespace of its own, with only its
// loopback up (as root directly, else inside a user namespace of its own, as `unshare -rn`
// does): the servers it starts are reachable from nowhere else, and their ports cannot
// meet another program's.
#include <string>

// Call before any thread starts: a user namespace takes only a single-threaded process.
// Empty on success, else why the process could not move.
std::string EnterPrivateNetwork();
