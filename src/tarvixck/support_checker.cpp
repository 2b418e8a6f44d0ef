/*
 * Tests the processor once and derives both the console sentence and the exit code from that one
 * answer.
 */
#include "tarvixck/support_checker.h"

#include "generators/hardware_rng_support.h"
#include "platform/console.h"

namespace tarvixck {

int reportSupport() {
    const bool supported = generators::hardwareRngSupported();
    using namespace platform::windows_names;  // STD_OUTPUT_HANDLE, a macro on Windows
    const LPCWSTR message = supported ? supportedMessage : unsupportedMessage;
    // WriteConsoleW expects a count of characters, not bytes, and lstrlenW leaves out the
    // terminator.
    const int length = platform::lstrlenW(message);
    const HANDLE output = platform::GetStdHandle(STD_OUTPUT_HANDLE);
    platform::WriteConsoleW(output, message, static_cast<DWORD>(length), nullptr, nullptr);
    return supported ? 0 : 1;
}

}  // namespace tarvixck
