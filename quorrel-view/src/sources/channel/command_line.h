// Building a Windows command line that a program's C run-time splits back
// into exactly the arguments given.
#pragma once

#include <string>
#include <vector>

namespace quorrel_view {

// The arguments joined by blanks, each quoted by the rules that
// CommandLineToArgvW and the Microsoft C run-time use to split them: an
// argument with a blank, a tab, a quote or nothing in it is put in quotes,
// a quote inside is escaped, and the backslashes before a quote are doubled.
// Every other unit passes as it is, so UTF-16 arguments keep unpaired
// surrogates. For char, wchar_t and char16_t.
template <class Char>
std::basic_string<Char> join_command_line(const std::vector<std::basic_string<Char>>& arguments);

}  // namespace quorrel_view
