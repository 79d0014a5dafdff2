// Entry point of the tests that run a real indiserver. indiserver listens on every address
// and has no option to keep to loopback, so the whole test process first moves into a
// network namespace of its own, with only its loopback up (as root directly, else inside
// a user namespace of its own, as `unshare -rn` does): the servers it starts are reachable
// from nowhere else, and their ports cannot meet another program's.
#include "tests/indi/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Before any thread starts: a user namespace takes only a single-threaded process.
    if (const std::string error = EnterPrivateNetwork(); !error.empty()) {
        std::fprintf(stderr, "cannot run indiserver apart from the machine's network: %s\n", error.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
