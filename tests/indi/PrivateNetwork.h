#pragma once
// The test process moved into a network namespace of its own with only its loopback up (as
// root directly, else inside a user namespace of its own, as `unshare -rn` does), so the
// indiserver it starts is reachable from nowhere else. Call it before any thread starts:
// a user namespace takes only a single-threaded process.
#include <string>

// Empty on success, else why the move failed.
std::string EnterPrivateNetwork();
