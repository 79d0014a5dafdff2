// veskora_desktop_tool layout <template id> | close <window id> | shown <window id>
//                      | line <record file> | signals | apart <command> [<argument>...]
#include "tests/desktop/DesktopTool.h"

#include "app/HandledSignals.h"
#include "tests/indi/PrivateNetwork.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: veskora_desktop_tool layout <template id>\n"
                         "       veskora_desktop_tool close <window id>\n"
                         "       veskora_desktop_tool shown <window id>\n"
                         "       veskora_desktop_tool line <record file>\n"
                         "       veskora_desktop_tool signals\n"
                         "       veskora_desktop_tool apart <command> [<argument>...]\n");
    return 2;
}

bool ParseNumber(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

// Prints "NAME STATUS" for every signal the program handles: the name kill -s takes and
// the exit status the program ends with, as the shell reports it.
int PrintHandledSignals()
{
    for (const HandledSignal& handled : kHandledSignals)
        std::printf("%s %d\n", handled.name, handled.way == ExitWay::ClosePanel ? 0 : 128 + handled.number);
    return 0;
}

// Runs the command in a network namespace of its own with only loopback up: an indiserver
// it starts is reachable from nowhere else, and the X server it starts (whose abstract
// socket belongs to the namespace) is the one its clients find.
int RunApart(char** command)
{
    if (const std::string error = EnterPrivateNetwork(); !error.empty()) {
        std::fprintf(stderr, "veskora_desktop_tool: cannot leave the machine's network: %s\n", error.c_str());
        return 1;
    }
    execvp(command[0], command);
    std::perror(command[0]);
    return 127;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "signals") == 0)
        return PrintHandledSignals();
    if (argc >= 3 && std::strcmp(argv[1], "apart") == 0)
        return RunApart(argv + 2);
    if (argc != 3)
        return Usage();
    unsigned long number = 0;
    if (std::strcmp(argv[1], "layout") == 0 && ParseNumber(argv[2], number))
        return PrintControlRects(argc, argv, static_cast<int>(number));
    if (std::strcmp(argv[1], "close") == 0 && ParseNumber(argv[2], number))
        return CloseWindow(number);
    if (std::strcmp(argv[1], "shown") == 0 && ParseNumber(argv[2], number))
        return WindowShown(number);
    if (std::strcmp(argv[1], "line") == 0)
        return RecordLine(argv[2]);
    return Usage();
}
