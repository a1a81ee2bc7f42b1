// Running the real brambleworth program from a test, in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bw::cli::testing {

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  const std::string command = "cd '" + dir.string() + "' && '" + BW_CLI_PATH + "' " + arguments + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  Outcome o;
  const int raw = std::system(command.c_str());
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = ReadAll(out);
  o.err = ReadAll(err);
  return o;
}

// A fresh folder for the running test, named after it.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (prefix + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::remove_all(dir);
  return dir;
}

// Small OLD and NEW trees under `dir`: an unchanged file, a changed one in a
// sub-folder, a new file, a zero-size file and an empty folder.
inline void MakeSampleTrees(const std::filesystem::path& dir) {
  const auto write = [&](const std::string& relative, const std::string& text) {
    std::filesystem::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative, std::ios::binary) << text;
  };
  write("old/kept.txt", "unchanged content\n");
  write("new/kept.txt", "unchanged content\n");
  write("old/sub/changed.txt", std::string(5000, 'a') + "old tail");
  write("new/sub/changed.txt", std::string(5000, 'a') + "new tail, longer");
  write("new/added.txt", "a file only NEW has");
  write("new/zero.txt", "");
  std::filesystem::create_directories(dir / "new" / "empty");
}

}  // namespace bw::cli::testing
