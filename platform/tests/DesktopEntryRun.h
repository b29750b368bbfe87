#pragma once
// Test helper: a desktop entry (.desktop launcher) read as a desktop reads it: its
// keys with string escapes undone, its Exec line split into the program and its
// arguments (quotes and their escapes undone, "%%" as "%"), and the launcher started
// as a desktop starts it, in the folder of its Path key.

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace platform::tests {

inline std::string UnescapeDesktopString(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char next = value[++i];
    out += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
  }
  return out;
}

// The keys of the [Desktop Entry] group, values unescaped as strings.
inline std::map<std::string, std::string> DesktopEntryKeys(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> keys;
  std::string line;
  bool inGroup = false;
  while (std::getline(in, line)) {
    if (line.starts_with("[")) inGroup = line == "[Desktop Entry]";
    const size_t equals = line.find('=');
    if (inGroup && equals != std::string::npos) keys[line.substr(0, equals)] = UnescapeDesktopString(line.substr(equals + 1));
  }
  return keys;
}

// The Exec value (already unescaped as a string) split into its arguments.
inline std::vector<std::string> ExecArguments(const std::string& exec) {
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted && c == '\\' && i + 1 < exec.size()) {
      current += exec[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
      current += '%';
      ++i;
    } else if (c == ' ' && !quoted) {
      if (any) arguments.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) arguments.push_back(current);
  return arguments;
}

// Starts the launcher's program as a desktop does and waits for it; its exit status,
// or -1 when it could not be started.
inline int RunDesktopEntry(const std::string& path) {
  const auto keys = DesktopEntryKeys(path);
  const std::vector<std::string> arguments = ExecArguments(keys.count("Exec") ? keys.at("Exec") : "");
  if (arguments.empty()) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (keys.count("Path") && ::chdir(keys.at("Path").c_str()) != 0) ::_exit(126);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform::tests
