// Reports that a person or a script reads: one tree of named fields, shown as
// indented text or as JSON. `info` and `analyze` both write theirs through it,
// so one thing has one name in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::builder {

class Report {
 public:
  explicit Report(bool json) : json_(json) {}

  bool json() const { return json_; }

  // Names are the text labels; their JSON keys follow JsonKey below.
  void BeginObject(const std::string& name);
  void BeginArray(const std::string& name);
  void End();
  void Field(const std::string& name, const std::string& value);
  void Field(const std::string& name, const std::u16string& value);
  void Field(const std::string& name, const char* value);
  void Field(const std::string& name, uint64_t value);
  void Field(const std::string& name, bool value);
  // A count of files and their bytes: {"files": F, "bytes": B} in JSON, one
  // line "NAME: F files, B bytes" in text.
  void Totals(const std::string& name, uint64_t files, uint64_t bytes);

  // Closes what is open and returns the whole report.
  std::string Finish();

  // The JSON key of a text label: "NEW files (action, size)" becomes
  // "new_files" (lower case, words joined by '_', the part in parentheses
  // dropped); a label written in capitals only, an action such as "NEW" or
  // "CPY1", stays as it is, the same as the action names in the values.
  static std::string JsonKey(const std::string& name);
  static std::string Escape(const std::string& text);

 private:
  struct Level {
    char bracket;
    size_t count = 0;
    bool row = false;  // text mode: an object inside an array, shown on one line
  };

  bool InArray() const { return !levels_.empty() && levels_.back().bracket == '['; }
  bool InRow() const { return !levels_.empty() && levels_.back().row; }
  void Indent();
  size_t Depth() const { return levels_.empty() ? 0 : levels_.size() - 1; }
  void Open(const std::string& name, char bracket);
  void Separator();
  void Put(const std::string& name, const std::string& json_value, const std::string& text_value);

  bool json_;
  std::vector<Level> levels_;
  std::string out_;
};

// "2024-05-01T13:45:00Z" from the parts of a UTC time.
std::string IsoUtcTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second);

}  // namespace bw::builder
