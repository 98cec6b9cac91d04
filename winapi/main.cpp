// Front end of the Linux program (placeholder until the layer's core lands).
#include "winapi/win32.h"

int main() { return 0; }
