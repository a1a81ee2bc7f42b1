// The event log a decode may leave on the target machine for the user to read:
// one time-stamped line per catalogue message, appended to a file in the
// current directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bw::decoder {

// The English text of catalogue entry `code`, or nullptr when there is none.
// Texts holding "%s" take one string argument.
const char16_t* EventLogText(uint32_t code);

class EventLog {
 public:
  // `path` names the log file; it is opened, appended to and closed again for
  // every entry so that a crash never loses what was already logged.
  explicit EventLog(std::u16string path) : path_(std::move(path)) {}

  // Deletes the log left by an earlier decode (clearing its attributes first).
  void Reset();

  // Appends entry `code`; codes without a catalogue entry write nothing, and a
  // message raised while another is being written is dropped.
  void Log(uint32_t code, std::u16string_view argument = {});

  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
  bool writing_ = false;
};

}  // namespace bw::decoder
