// Holds Wine's desktop open for a whole run of the tests. Wine closes a
// desktop soon after the last program that used it ends, and its desktop
// process ends with it; the next program to use a desktop then starts that
// process again as a child of its own, which inherits the program's
// inheritable handles and lives to the end of the run. A test that waits
// until nothing holds a program's output pipe would then wait for ever.
// This program uses the desktop from the run's start to its end, so that
// the desktop process started before the tests is the one that serves
// them all. It runs until it is ended with the Wine session.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A window, even one only for messages, makes this program a user of
    // the desktop for as long as it runs.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (window == nullptr) {
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
