#include "platform/wide_entry.h"

#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

namespace {
// One argument in the wide characters of the user's locale; an argument that is not valid in that
// encoding becomes empty rather than ending the program before it has begun.
std::wstring wideArgument(const char* argument) {
    std::mbstate_t state{};
    const char* source = argument;
    const std::size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1)) {
        return {};
    }
    std::wstring wide(length, L'\0');
    state = {};
    source = argument;
    std::mbsrtowcs(wide.data(), &source, length, &state);
    return wide;
}
}  // namespace

int main(int argc, char* argv[]) {
    std::setlocale(LC_CTYPE, "");
    std::vector<std::wstring> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(wideArgument(argv[i]));
    }
    std::vector<wchar_t*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (std::wstring& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return wmain(argc, pointers.data());
}
