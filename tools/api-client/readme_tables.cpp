/*
 * Checks the README's Markdown tables against the screen API's description. readTables takes the
 * first pipe row of each block of pipe lines as its header, and keeps backtick-quoted names from
 * the first column. Rows under a "method" header keep their params cells, while rows under a
 * "topic" header keep only their names. readmeProblems then reports any method or topic named on
 * one side only, and any described param that its method's rows do not mention.
 */
#include "readme_tables.h"

#include <map>
#include <set>
#include <sstream>

namespace kuvel::tools {
namespace {

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::string cell;
  // Starts after the leading pipe and closes a cell at each later pipe, so "| `a` | b |" gives
  // {"`a`", "b"} and text after the last pipe is dropped. An all-space cell becomes empty.
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      const auto first = cell.find_first_not_of(' ');
      const auto last = cell.find_last_not_of(' ');
      out.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return out;
}

// `name` → name; anything else → empty.
std::string codeName(const std::string& cell) {
  // Needs at least two backticks around a name; an unclosed quote gives empty.
  if (cell.size() < 3 || cell.front() != '`') return {};
  const auto end = cell.find('`', 1);
  return end == std::string::npos ? std::string() : cell.substr(1, end - 1);
}

struct Tables {
  // Rows repeating a method name append their cells to the same list.
  std::map<std::string, std::vector<std::string>> methodParams; // the params cells of each method's rows
  std::set<std::string> topics;
};

Tables readTables(const std::string& readme) {
  Tables tables;
  std::istringstream lines(readme);
  std::string line;
  std::vector<std::string> header;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '|') {
      // Any line that does not start with a pipe ends the table, so the next pipe row is read as a
      // new header.
      header.clear();
      continue;
    }
    auto row = cells(line);
    if (header.empty()) {
      // A lone "|" gives no cells, leaving header empty, so header[0] below is only read once a
      // header has cells. The separator row after a header is skipped because its first cell is
      // not code.
      header = row;
      continue;
    }
    const auto name = codeName(row.empty() ? std::string() : row[0]);
    if (name.empty()) continue;
    if (header[0] == "topic") tables.topics.insert(name);
    if (header[0] != "method") continue;
    auto& params = tables.methodParams[name];
    // Only cells under a "params" column count, and a row shorter than the header yields fewer.
    for (std::size_t i = 0; i < header.size() && i < row.size(); ++i)
      if (header[i] == "params") params.push_back(row[i]);
  }
  return tables;
}

bool mentions(const std::vector<std::string>& paramCells, std::string_view member) {
  const std::string code = "`" + std::string(member) + "`";
  for (const auto& cell : paramCells)
    if (cell.rfind("as ", 0) == 0 || cell.find(code) != std::string::npos) return true;
  return false;
}

} // namespace

std::vector<std::string> readmeProblems(const api::ScreenApi& api, const std::string& readme) {
  const auto tables = readTables(readme);
  std::vector<std::string> problems;
  for (const auto& name : api.methodNames()) {
    const auto row = tables.methodParams.find(name);
    if (row == tables.methodParams.end()) {
      problems.push_back("method " + name + " has no row in the README");
      continue;
    }
    const auto described = api.methods().find(name);
    // A name listed by methodNames but missing from methods() has no param description to check.
    if (described == api.methods().end()) {
      problems.push_back("method " + name + " has no description (registered with add)");
      continue;
    }
    for (const auto& member : described->second.params->members)
      if (!mentions(row->second, member.name)) problems.push_back("the README row of " + name + " does not name its param `" + std::string(member.name) + "`");
  }
  const auto names = api.methodNames();
  // The reverse direction: README rows for methods the API does not list.
  for (const auto& [name, params] : tables.methodParams)
    if (std::find(names.begin(), names.end(), name) == names.end()) problems.push_back("the README names a method the core does not serve: " + name);
  for (const auto& [name, topic] : api.topics())
    if (!tables.topics.contains(name)) problems.push_back("topic " + name + " has no row in the README");
  for (const auto& name : tables.topics)
    if (!api.topics().contains(name)) problems.push_back("the README names a topic the core does not push: " + name);
  return problems;
}

} // namespace kuvel::tools
