/*
 * Hands main's arguments to narrowMain unchanged and returns its result.
 */
#include "platform/narrow_entry.h"

int main(int argc, char* argv[]) {
    return narrowMain(argc, argv);
}
