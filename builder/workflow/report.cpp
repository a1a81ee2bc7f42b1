/*
 * Builds one report string, as indented text or as JSON, from nested calls. BeginObject and
 * BeginArray push a Level through Open. Field and Totals write members through Put. End pops and
 * closes a level, and Finish closes every level still open and returns the text. Each Level counts
 * its members, and that count decides JSON commas, whether a closing bracket takes its own line,
 * and the gaps in a text row. A field or total needs an open level, since both add to the count of
 * the last one.
 */
#include "builder/workflow/report.h"

#include <cstdio>

#include "core/text/utf16.h"

namespace bw::builder {

void Report::BeginObject(const std::string& name) { Open(name, '{'); }
void Report::BeginArray(const std::string& name) { Open(name, '['); }

void Report::End() {
  // Indent runs after the pop, so a closing bracket sits at the parent's depth, under the line
  // that opened it. A level with no members closes at once as {} or [].
  const Level level = levels_.back();
  levels_.pop_back();
  if (json_) {
    if (level.count > 0) {
      out_ += '\n';
      Indent();
    }
    out_ += level.bracket == '{' ? '}' : ']';
  } else if (level.row) {
    out_ += '\n';
  }
}

void Report::Field(const std::string& name, const std::string& value) {
  // Short labels line up in one-line rows.
  Put(name, Escape(value), InRow() && value.size() < 4 ? value + std::string(4 - value.size(), ' ') : value);
}

void Report::Field(const std::string& name, const std::u16string& value) { Field(name, Utf16ToUtf8(value)); }
void Report::Field(const std::string& name, const char* value) { Field(name, std::string(value)); }

void Report::Field(const std::string& name, uint64_t value) {
  const std::string digits = std::to_string(value);
  // In a row numbers are right-aligned to 12 columns: 42 becomes ten spaces followed by 42.
  Put(name, digits, InRow() && digits.size() < 12 ? std::string(12 - digits.size(), ' ') + digits : digits);
}

void Report::Field(const std::string& name, bool value) { Put(name, value ? "true" : "false", value ? "yes" : "no"); }

void Report::Totals(const std::string& name, uint64_t files, uint64_t bytes) {
  if (json_) {
    BeginObject(name);
    Field("files", files);
    Field("bytes", bytes);
    End();
    return;
  }
  Indent();
  out_ += name + ": " + std::to_string(files) + (files == 1 ? " file, " : " files, ") + std::to_string(bytes) +
          (bytes == 1 ? " byte\n" : " bytes\n");
  ++levels_.back().count;
}

std::string Report::Finish() {
  while (!levels_.empty()) End();
  if (json_) out_ += '\n';
  return out_;
}

// Text leaves the outermost object unindented; JSON indents its members.
void Report::Indent() { out_.append(2 * (json_ ? levels_.size() : Depth()), ' '); }

void Report::Open(const std::string& name, char bracket) {
  // An object opened directly inside an array becomes a one-line row in text. The test reads the
  // parent, because the new level is pushed only at the end.
  const bool row = !json_ && bracket == '{' && InArray();
  if (json_) {
    Separator();
    // Only a member of an object gets a key; the outermost level and array items are written bare.
    if (!levels_.empty() && !InArray()) out_ += Escape(JsonKey(name)) + ": ";
    out_ += bracket;
  } else if (row) {
    out_.append(2 * Depth(), ' ');
  } else if (!name.empty()) {
    out_.append(2 * Depth(), ' ');
    out_ += name + ":\n";
  }
  // The new level counts as one member of its parent before it is pushed, so a later sibling is
  // preceded by a comma.
  if (!levels_.empty()) ++levels_.back().count;
  levels_.push_back(Level{bracket, 0, row});
}

void Report::Separator() {
  if (levels_.empty()) return;
  if (levels_.back().count > 0) out_ += ',';
  out_ += '\n';
  Indent();
}

void Report::Put(const std::string& name, const std::string& json_value, const std::string& text_value) {
  if (json_) {
    Separator();
    if (!InArray()) out_ += Escape(JsonKey(name)) + ": ";
    out_ += json_value;
  } else if (InRow()) {
    if (levels_.back().count > 0) out_ += "  ";
    out_ += text_value;
  } else if (InArray()) {
    Indent();
    out_ += text_value + "\n";
  } else {
    Indent();
    out_ += name + ": " + text_value + "\n";
  }
  ++levels_.back().count;
}

std::string Report::JsonKey(const std::string& name) {
  // The label stops at the first " (", or is whole when there is none. Each character outside a to
  // z and 0 to 9 then becomes its own '_', so "Block size (bytes)" gives "block_size" and "a - b"
  // gives "a___b".
  const std::string label = name.substr(0, name.find(" ("));
  bool capitals = !label.empty();
  for (const char c : label) capitals = capitals && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
  if (capitals) return label;
  std::string key;
  for (const char c : label) {
    if (c >= 'A' && c <= 'Z') {
      key += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key += c;
    } else {
      key += '_';
    }
  }
  return key;
}

std::string Report::Escape(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // Bytes of 0x80 and above, such as UTF-8 sequences, pass through unchanged. The unsigned copy
    // keeps them from testing below 0x20, as a negative char would.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string IsoUtcTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", year, month, day, hour, minute, second);
  return text;
}

}  // namespace bw::builder
