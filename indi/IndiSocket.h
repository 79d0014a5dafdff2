#pragma once
// A plain connection to an INDI server, apart from the client library's.
#include "indi/IndiTarget.h"

#include <chrono>
#include <string>

// A blocking TCP connection made within the timeout (close-on-exec); -1 with the reason in
// error. IPv4, as the client library resolves hosts.
int ConnectIndiServer(const IndiTarget& target, std::chrono::milliseconds timeout, std::string* error);
