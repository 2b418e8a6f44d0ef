// The names of parameterised cases whose struct holds the case's name in a member `name`: the
// test's name in its instantiation, and what gtest shows of the case where it lists or reports
// it (gtest would otherwise print the struct's raw bytes).
//
//     namespace {
//     using testsupport::PrintTo;  // where the case struct is declared, so that gtest finds it
//     struct LimitCase { const char* name; ... };
//     INSTANTIATE_TEST_SUITE_P(Limits, LimitTest, ::testing::Values(...), testsupport::caseName);
#pragma once

#include <ostream>
#include <string>

namespace testsupport {

template <typename Case>
concept NamedCase = requires(const Case& c) {
    std::string(c.name);
};

// The test's name: the case's name.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// Constrained by a requires-clause, not as `template <NamedCase Case>`: only with the same
// template head as gtest's own PrintTo(const T&, std::ostream*) does the constraint make it the
// better overload instead of an ambiguous one.
template <typename Case>
requires NamedCase<Case>
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace testsupport
