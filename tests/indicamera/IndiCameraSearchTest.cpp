// Which devices a search offers as cameras, and the server the camera window offers first.
#include "platform/indicamera/IndiCameraSearch.h"

#include <gtest/gtest.h>

namespace {

// A device counts as a camera when its interface number has the bit of 2 set: 6 and 2 do, while 5,
// 4 and 24 do not. An empty interface counts only when the exposure property is defined. Text that
// is not wholly a non-negative number never counts.
TEST(IndiCameraSearchTest, CamerasByTheirDriversInterfaceOrTheirExposure)
{
    struct Case {
        const char* name;
        IndiDeviceSeen device;
        bool camera;
    };
    const Case cases[] = {
        {"camera driver, not connected", {"CCD Simulator", "6", {"CONNECTION", "DRIVER_INFO"}}, true},
        {"camera alone", {"Cam", "2", {"DRIVER_INFO"}}, true},
        {"telescope", {"Telescope Simulator", "5", {"CONNECTION", "DRIVER_INFO"}}, false},
        {"guider only", {"Guider", "4", {"DRIVER_INFO"}}, false},
        {"focuser and filter wheel", {"Focuser", "24", {"DRIVER_INFO"}}, false},
        {"no interface told, exposure defined", {"Old Cam", "", {"CONNECTION", "CCD_EXPOSURE"}}, true},
        {"no interface told, nothing else", {"Thing", "", {"CONNECTION"}}, false},
        {"interface not a number", {"Odd", "camera", {"DRIVER_INFO"}}, false},
        {"interface with trailing text", {"Odd", "2x", {"DRIVER_INFO"}}, false},
        {"interface negative", {"Odd", "-2", {"DRIVER_INFO"}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIndiCamera(c.device), c.camera) << c.name;
}

// The server part before '/' in the kept mount is used, with port 7624 added when none is given.
// An empty text, a text with no '/', or port 0 falls back to localhost:7624.
TEST(IndiCameraSearchTest, FirstServerIsTheKeptMountsElseThisMachines)
{
    struct Case {
        const char* kept;
        const char* server;
    };
    const Case cases[] = {
        {"observatory.local:7625/EQMod Mount", "observatory.local:7625"},
        {"192.168.1.20/Mount", "192.168.1.20:7624"},
        {"", "localhost:7624"},
        {"no device here", "localhost:7624"},
        {"h:0/Mount", "localhost:7624"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstIndiCameraServer(c.kept), c.server) << c.kept;
}

}  // namespace
