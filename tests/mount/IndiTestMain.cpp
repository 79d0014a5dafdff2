// Entry point of the tests that run a real indiserver, in a network namespace of the test's
// own (PrivateNetwork.h).
#include "tests/mount/PrivateNetwork.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
