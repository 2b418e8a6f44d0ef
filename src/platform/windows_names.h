// The Windows types and constants that the program is written against, in namespace platform
// (platform::windows_names, an inline namespace, so platform::DWORD names them as well).
//
// On Windows they come from the system headers: the types are brought into the namespace, and
// the constants stay the system's macros. Everywhere else this file declares the few that the
// program uses, with the same names and the same widths, so that the code above the platform
// layer reads identically on every system; nothing of it is global there.
//
// Code outside namespace platform names a type as platform::DWORD. A constant it must spell
// unqualified, which on Windows is the macro; `using namespace platform::windows_names;` in the
// scope that uses it makes the same spelling find the declaration here elsewhere.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace platform {
inline namespace windows_names {
using ::BOOL;
using ::CHAR;
using ::DWORD;
using ::DWORD_PTR;
using ::HANDLE;
using ::LARGE_INTEGER;
using ::LONG;
using ::LPCWSTR;
using ::LPDWORD;
using ::LPTHREAD_START_ROUTINE;
using ::LPVOID;
using ::OSVERSIONINFOA;
using ::SYSTEM_INFO;
using ::WCHAR;
using ::WORD;
}  // namespace windows_names
}  // namespace platform

#else

#include <cstdint>

namespace platform {
inline namespace windows_names {

using BOOL = int;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using DWORD_PTR = std::uint64_t;
using LONG = std::int32_t;
using LPVOID = void*;
using HANDLE = void*;
using WCHAR = wchar_t;
using LPCWSTR = const WCHAR*;
using LPDWORD = DWORD*;
using CHAR = char;

// A thread's start routine. Windows gives it a calling convention of its own (WINAPI); there is
// none elsewhere, see platform::startRoutine.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    long long QuadPart;
};

struct SYSTEM_INFO {
    DWORD dwPageSize;
    DWORD dwNumberOfProcessors;
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);

}  // namespace windows_names
}  // namespace platform

#endif
