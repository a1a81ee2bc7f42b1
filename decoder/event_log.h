// The event log a decode may leave on the target machine for the user to read:
// one time-stamped line per catalogue message, appended to a file in the
// current directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bw::platform {
class File;
}

namespace bw::decoder {

// The English text of catalogue entry `code`, or nullptr when there is none.
// Texts holding "%s" take one string argument.
const char16_t* EventLogText(uint32_t code);

class EventLog {
 public:
  // `path` names the log file. It is opened once, at the first entry, and
  // never through a link or into anything but a regular file (a link planted
  // in the current folder would otherwise lead the log anywhere). Every entry
  // is written through at once, so a crash loses nothing already logged.
  explicit EventLog(std::u16string path);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // Deletes the log left by an earlier decode (clearing its attributes first).
  void Reset();

  // Appends entry `code`; codes without a catalogue entry write nothing, and a
  // message raised while another is being written is dropped.
  void Log(uint32_t code, std::u16string_view argument = {});

  const std::u16string& path() const { return path_; }

 private:
  std::u16string path_;
  std::unique_ptr<platform::File> file_;
  bool open_failed_ = false;
  bool writing_ = false;
};

}  // namespace bw::decoder
