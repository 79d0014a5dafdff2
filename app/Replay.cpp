/*
 * Opens the file once up front, so a bad file is reported on standard error and rejected before
 * anything is installed. It then installs a factory that gives capture index 0 a freshly opened
 * player whose end calls OnReplayEnded on the main dialog, if one exists.
 */
#include "app/Replay.h"

#include "platform/capture/ReplayEndWatch.h"
#include "app/VeskoraDlg.h"
#include "platform/capture/CaptureDrivers.h"
#include "platform/capture/ReplayDrivers.h"

#include <cstdio>
#include <string>

bool InstallReplay(const QString& path, bool loop)
{
    std::string error;
    if (!OpenReplayDriver(path, loop, &error)) {
        std::fprintf(stderr, "veskora: cannot replay %s: %s\n", qPrintable(path), error.c_str());
        return false;
    }
    SetCaptureDriverFactory([path, loop](int index) -> std::unique_ptr<CCaptureDriver> {
        // Only index 0 is the replay; every other index has no driver.
        if (index != 0)
            return nullptr;
        return WatchReplayEnd(OpenReplayDriver(path, loop, nullptr), [] {
            if (g_pMainDlg)
                g_pMainDlg->OnReplayEnded();
        });
    });
    return true;
}
