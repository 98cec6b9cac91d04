// The conformance checks, shared by the Windows and the Linux entry.
#ifndef TESSIVANE_TESTS_CONFORMANCE_H
#define TESSIVANE_TESTS_CONFORMANCE_H

// Runs every check with DIRECTORY (ending in a separator) as the scratch
// folder; answers 0 when all passed.
int RunConformance(const char* directory);

#endif
