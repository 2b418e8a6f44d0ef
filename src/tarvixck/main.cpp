#include "platform/wide_entry.h"
#include "tarvixck/support_checker.h"

// The command line is ignored: the program has one question to answer and no options.
int wmain(int /*argc*/, wchar_t* /*argv*/[]) {
    return tarvixck::reportSupport();
}
