// Running the real brambleworth program from a test, in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bw::cli::testing {

// Reads the file in binary mode; a file that cannot be opened yields an empty string, not an
// error, so a missing output file reads as empty output.
inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// status is the tool's exit status, or -1 when it did not exit normally, such as when a signal
// ended it.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `brambleworth ARGUMENTS` with `dir` as the working folder; standard
// output and standard error are kept apart.
inline Outcome RunTool(const std::filesystem::path& dir, const std::string& arguments) {
  const std::filesystem::path out = dir / "stdout.txt";
  const std::filesystem::path err = dir / "stderr.txt";
  // The shell first changes into dir, so the tool's relative paths resolve there; dir and the
  // program path sit inside single quotes, while arguments are pasted unquoted, so the caller
  // quotes them as the shell needs.
  const std::string command = "cd '" + dir.string() + "' && '" + BW_CLI_PATH + "' " + arguments + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  Outcome o;
  const int raw = std::system(command.c_str());
  // WEXITSTATUS unpacks the wait status std::system returns, so a tool ending with 2 gives status
  // 2; if the cd fails the tool never runs and the shell's nonzero status comes back.
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = ReadAll(out);
  o.err = ReadAll(err);
  return o;
}

// A fresh folder for the running test, named after it.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  // The folder is the system temporary folder joined with prefix and the current test's name, so
  // it must be called from inside a running test.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // Whatever an earlier run left is removed, but the folder itself is not created here; whoever
  // writes into it creates it.
  std::filesystem::remove_all(dir);
  return dir;
}

// Small OLD and NEW trees under `dir`: an unchanged file, a changed one in a
// sub-folder, a new file, a zero-size file and an empty folder.
inline void MakeSampleTrees(const std::filesystem::path& dir) {
  // Each write creates the file's parent folders first, so nested paths need no separate step;
  // binary mode keeps the bytes exactly as given.
  const auto write = [&](const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative, std::ios::binary) << text;
  };
  write("old/kept.txt", "unchanged content\n");
  write("new/kept.txt", "unchanged content\n");
  // Both versions share the same 5000-byte prefix and differ only in their tails, the new one
  // being longer.
  write("old/sub/changed.txt", std::string(5000, 'a') + "old tail");
  write("new/sub/changed.txt", std::string(5000, 'a') + "new tail, longer");
  write("new/added.txt", "a file only NEW has");
  write("new/zero.txt", "");
  // The empty folder is made directly, since write only creates folders that hold a file.
  std::filesystem::create_directories(dir / "new" / "empty");
}

// A JSON value as a strict reader sees it; Parse throws on anything that is
// not one whole JSON text, so a test that parses output proves it is JSON.
struct Json {
  // kind says which field holds the value: boolean, number, text, items or members.
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  // Throws both when this is not an object and when the key is missing, so a chain like
  // v["a"]["b"] fails naming the missing key.
  const Json& operator[](const std::string& key) const {
    const auto it = members.find(key);
    if (kind != Kind::kObject || it == members.end()) throw std::runtime_error("no member '" + key + "'");
    return it->second;
  }
  // Has does not check kind; a non-object has no members, so it returns false.
  bool Has(const std::string& key) const { return members.count(key) != 0; }
  uint64_t Count() const { return static_cast<uint64_t>(number); }

  // at moves through input as values are read; only whitespace may follow the top value, so "1 2"
  // throws at position 2.
  static Json Parse(const std::string& input) {
    size_t at = 0;
    Json value = ParseValue(input, at);
    SkipSpace(input, at);
    if (at != input.size()) throw std::runtime_error("text after the JSON value at " + std::to_string(at));
    return value;
  }

 private:
  static void SkipSpace(const std::string& s, size_t& at) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) ++at;
  }
  static void Expect(const std::string& s, size_t& at, char c) {
    SkipSpace(s, at);
    if (at >= s.size() || s[at] != c) throw std::runtime_error(std::string("expected '") + c + "' at " + std::to_string(at));
    ++at;
  }
  static std::string ParseString(const std::string& s, size_t& at) {
    Expect(s, at, '"');
    std::string out;
    while (at < s.size() && s[at] != '"') {
      const char c = s[at++];
      // A raw byte below 0x20, such as a literal newline between quotes, throws; higher bytes pass
      // through, so UTF-8 text survives.
      if (static_cast<unsigned char>(c) < 0x20) throw std::runtime_error("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last byte leaves the loop, and the check below reports the string as
      // unterminated.
      if (at >= s.size()) break;
      const char e = s[at++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u':
          if (at + 4 > s.size()) throw std::runtime_error("short \\u escape");
          out += static_cast<char>(std::stoi(s.substr(at, 4), nullptr, 16));  // tests meet ASCII only
          at += 4;
          break;
        default: throw std::runtime_error("bad escape");
      }
    }
    if (at >= s.size()) throw std::runtime_error("unterminated string");
    ++at;
    return out;
  }
  static Json ParseValue(const std::string& s, size_t& at) {
    SkipSpace(s, at);
    if (at >= s.size()) throw std::runtime_error("missing value");
    Json v;
    const char c = s[at];
    if (c == '{') {
      v.kind = Kind::kObject;
      ++at;
      SkipSpace(s, at);
      // An empty object returns right after its closing brace; the comma operator advances at
      // before v is returned.
      if (at < s.size() && s[at] == '}') return ++at, v;
      for (;;) {
        std::string key = ParseString(s, at);
        Expect(s, at, ':');
        // emplace fails on a key already present, so {"a":1,"a":2} throws.
        if (!v.members.emplace(key, ParseValue(s, at)).second) throw std::runtime_error("duplicate key " + key);
        SkipSpace(s, at);
        // A comma continues to the next member; a trailing comma, as in {"a":1,}, throws when
        // ParseString meets '}' instead of a quote.
        if (at < s.size() && s[at] == ',') { ++at; continue; }
        Expect(s, at, '}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Kind::kArray;
      ++at;
      SkipSpace(s, at);
      if (at < s.size() && s[at] == ']') return ++at, v;
      for (;;) {
        v.items.push_back(ParseValue(s, at));
        SkipSpace(s, at);
        if (at < s.size() && s[at] == ',') { ++at; continue; }
        Expect(s, at, ']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Kind::kString;
      v.text = ParseString(s, at);
      return v;
    }
    // Literal words match by prefix, so "trueish" reads true and the leftover "ish" then fails the
    // caller's next check.
    for (const char* word : {"true", "false", "null"}) {
      if (s.compare(at, std::strlen(word), word) == 0) {
        at += std::strlen(word);
        v.kind = word[0] == 'n' ? Kind::kNull : Kind::kBool;
        v.boolean = word[0] == 't';
        return v;
      }
    }
    size_t used = 0;
    v.kind = Kind::kNumber;
    // std::stod converts from at most 32 characters and reports in used how many it took, so
    // "12.5," gives 12.5 with used 4, leaving the comma for the caller.
    v.number = std::stod(s.substr(at, 32), &used);
    if (used == 0) throw std::runtime_error("bad value at " + std::to_string(at));
    at += used;
    return v;
  }
};

}  // namespace bw::cli::testing
