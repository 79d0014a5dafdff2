#pragma once
// For the tests that end the real program from outside with an axis running (a signal sent
// to the process), where no test can reach a button: with VESKORA_TEST_DRIVE naming a
// direction button ("DEC+", "DEC-", "RA+" or "RA-"), the panel presses "RS232 연결" once it
// is up and, once the link is open, clicks that button as the mouse does in Slew mode, so
// the axis runs until something stops it. Unset or empty, nothing happens; any other value
// is refused at start with exit status 2.
// Reads the variable; false, with the reason on standard error, when it names no button.
bool InstallTestDrive();
