// The saver shell: run modes, the window procedure and the screen clear.
#ifndef TESSIVANE_SHELL_SHELL_H
#define TESSIVANE_SHELL_SHELL_H

#include <cstdint>

#include "winapi/win32.h"

enum RunModeValue : std::int32_t { Configure = 0, Preview = 1, Saver = 2, Password = 3 };

extern std::int32_t RunMode;
extern HWND TargetWindow;
extern std::int32_t MouseMoveCount;

std::int32_t ParseWindowNumber(const char* text);
void FindDialogOwner();
void IdleStep();
LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ClearScreen(HWND window);

#endif
