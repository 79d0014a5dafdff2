// The search for a server's cameras against a real indiserver running Debian's CCD and
// telescope simulators: the camera is found before anyone connected it, the telescope is
// not, and a server that does not answer or has no camera is one line.
#include "platform/indicamera/IndiCameraSearch.h"
#include "tests/indi/IndiProbe.h"
#include "tests/indi/IndiTestServer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

// Polls as the window's timer does; none when the search outlives the wait.
std::optional<IndiCameraSearchResult> SearchOn(CIndiCameraSearch& search, int port)
{
    search.Start({"127.0.0.1", port, {}});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<IndiCameraSearchResult> result = search.Poll())
            return result;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

TEST(IndiCameraSearchServerTest, FindsTheCameraNotTheTelescope)
{
    CIndiTestServer server({"indi_simulator_telescope", "indi_simulator_ccd"});
    std::string error;
    ASSERT_TRUE(server.Start(0, &error)) << error;
    // Both drivers are up: the search must not race their start.
    for (const char* device : {"Telescope Simulator", "CCD Simulator"}) {
        CIndiProbe probe(server.Port(), device);
        ASSERT_TRUE(probe.Connect());
        ASSERT_TRUE(probe.WaitFor([](const auto& values) { return values.count("DRIVER_INFO") > 0; }))
            << device << "\n" << server.Log();
    }

    // A search the operator leaves before its end (the window closed) leaves the server.
    CIndiCameraSearch(IndiCameraSearchTimes{}).Start({"127.0.0.1", server.Port(), {}});

    CIndiCameraSearch search;
    const std::optional<IndiCameraSearchResult> found = SearchOn(search, server.Port());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->cameras, std::vector<std::string>{"CCD Simulator"}) << found->line;
    EXPECT_EQ(found->line, "INDI 서버 127.0.0.1:" + std::to_string(server.Port()) + "에서 카메라 1대를 찾았습니다");
    EXPECT_FALSE(search.Searching());
    // Told once: the next poll has nothing new.
    EXPECT_FALSE(search.Poll());

    // Searched again, the same answer: the first search left the server.
    EXPECT_EQ(SearchOn(search, server.Port())->cameras, std::vector<std::string>{"CCD Simulator"});
}

TEST(IndiCameraSearchServerTest, NoCameraOrNoServerIsOneLine)
{
    CIndiTestServer server({"indi_simulator_telescope"});
    std::string error;
    ASSERT_TRUE(server.Start(0, &error)) << error;
    CIndiProbe probe(server.Port(), "Telescope Simulator");
    ASSERT_TRUE(probe.Connect());
    ASSERT_TRUE(probe.WaitFor([](const auto& values) { return values.count("DRIVER_INFO") > 0; })) << server.Log();

    struct Case {
        const char* name;
        int port;
        std::string line;
    };
    const int dead = FreeLoopbackPort();
    const std::string telescopeServer = "127.0.0.1:" + std::to_string(server.Port());
    const Case cases[] = {
        {"telescope alone", server.Port(), "INDI 서버 " + telescopeServer + "에 카메라가 없습니다"},
        {"nothing listening", dead, "INDI 서버 127.0.0.1:" + std::to_string(dead) + "가 응답하지 않습니다: "},
    };
    for (const Case& c : cases) {
        CIndiCameraSearch search;
        const std::optional<IndiCameraSearchResult> found = SearchOn(search, c.port);
        ASSERT_TRUE(found) << c.name;
        EXPECT_TRUE(found->cameras.empty()) << c.name;
        EXPECT_EQ(found->line.rfind(c.line, 0), 0u) << c.name << ": " << found->line;
    }
}

}  // namespace
