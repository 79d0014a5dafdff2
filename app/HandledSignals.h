#pragma once
// Every signal that ends the program by default and can still run a handler, and how the
// program leaves on it with an axis possibly running. A quit signal closes the panel as
// the exit button does (exit status 0). Any other sends the last-gasp STOP straight to
// the port and then dies of the same signal, so the exit status stays the signal's (and a
// core dump, where the signal makes one, still comes). A last-gasp signal found ignored
// at start (a library's SIGPIPE, SIGQUIT in a background job) ends nothing and is left
// ignored. The real-time signals are left to the C library and the toolkit.
#include <csignal>

enum class ExitWay { ClosePanel, LastGaspStop };

struct HandledSignal {
    int number;
    const char* name;  // as kill -s takes it
    ExitWay way;
};

inline constexpr HandledSignal kHandledSignals[] = {
    {SIGTERM, "TERM", ExitWay::ClosePanel},     // logout, shutdown, kill
    {SIGHUP, "HUP", ExitWay::ClosePanel},       // the terminal closed
    {SIGINT, "INT", ExitWay::ClosePanel},       // Ctrl+C
    {SIGQUIT, "QUIT", ExitWay::LastGaspStop},   // Ctrl+\: a core dump asked for
    {SIGSEGV, "SEGV", ExitWay::LastGaspStop},
    {SIGABRT, "ABRT", ExitWay::LastGaspStop},
    {SIGBUS, "BUS", ExitWay::LastGaspStop},
    {SIGFPE, "FPE", ExitWay::LastGaspStop},
    {SIGILL, "ILL", ExitWay::LastGaspStop},
    {SIGTRAP, "TRAP", ExitWay::LastGaspStop},
    {SIGSYS, "SYS", ExitWay::LastGaspStop},
    {SIGPIPE, "PIPE", ExitWay::LastGaspStop},   // a write to a reader that went away
    {SIGALRM, "ALRM", ExitWay::LastGaspStop},
    {SIGUSR1, "USR1", ExitWay::LastGaspStop},
    {SIGUSR2, "USR2", ExitWay::LastGaspStop},
    {SIGXCPU, "XCPU", ExitWay::LastGaspStop},   // a CPU time limit reached
    {SIGXFSZ, "XFSZ", ExitWay::LastGaspStop},   // a file size limit reached
    {SIGVTALRM, "VTALRM", ExitWay::LastGaspStop},
    {SIGPROF, "PROF", ExitWay::LastGaspStop},
    {SIGIO, "IO", ExitWay::LastGaspStop},
    {SIGPWR, "PWR", ExitWay::LastGaspStop},
    {SIGSTKFLT, "STKFLT", ExitWay::LastGaspStop},
};
