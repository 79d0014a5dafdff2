// Entry point of the panel's tests against a real indiserver: the process moves into a
// network namespace of its own first (tests/indi/PrivateNetwork.h), then runs as every
// widget test does, offscreen.
#include "tests/indi/PrivateNetwork.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    // Before Qt or the test framework start a thread.
    if (const std::string error = EnterPrivateNetwork(); !error.empty()) {
        std::fprintf(stderr, "cannot run indiserver apart from the machine's network: %s\n", error.c_str());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
