/*
 * Joins arguments into one Windows command line, quoting only the words that are empty or contain
 * blanks or quotes.
 */
#include "host/command_line_win32.h"

#include "host/wide_text_win32.h"

namespace kuvel::host {
namespace {

void appendQuoted(std::wstring& line, const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  // Backslashes are literal except before a quote, where each must be doubled.
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // A quote gets its preceding backslashes doubled plus one more, so `a\"b` is written as
    // `"a\\\"b"`. Trailing backslashes are doubled before the closing quote, so `C:\d\` becomes
    // `"C:\d\\"`.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

} // namespace

std::wstring commandLine(const std::vector<std::string>& words) {
  std::wstring line;
  for (const auto& word : words) {
    if (!line.empty()) line += L' ';
    appendQuoted(line, widen(word));
  }
  return line;
}

} // namespace kuvel::host
