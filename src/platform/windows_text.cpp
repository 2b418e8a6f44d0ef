/*
 * Turns UTF-8 into wide text for Windows, and a system error code into a UTF-8 message.
 */
#include "platform/windows_text.h"

#include "platform/utf8.h"

namespace platform {

std::optional<std::wstring> wideText(const std::string& utf8) {
    // MultiByteToWideChar fails on a length of 0, so empty text would otherwise pass for invalid.
    if (utf8.empty()) {
        return std::wstring();
    }
    // This first call only measures; the flag makes invalid bytes fail instead of being replaced.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), length);
    return wide;
}

std::string systemErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // Copied before LocalFree releases the buffer that FormatMessageW allocated.
    std::wstring reason = length > 0 ? std::wstring(text, length) : L"";
    ::LocalFree(text);
    // System messages usually end in a full stop and a line break, which would disturb a sentence
    // built around them.
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L'.' || reason.back() == L' ')) {
        reason.pop_back();
    }
    // A code without a message still gives a text: 12345 becomes "Fehler 12345".
    if (reason.empty()) {
        reason = L"Fehler " + std::to_wstring(error);
    }
    return wideToUtf8(reason);
}

}  // namespace platform
