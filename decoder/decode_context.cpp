#include "decoder/decode_context.h"

#include "decoder/decoder_constants.h"
#include "decoder/event_log.h"

namespace bw::decoder {

void DecodeContext::Progress(uint32_t code, std::u16string_view text, int64_t value) const {
  if (!progress_enabled || callback == nullptr) return;
  const std::u16string terminated(text);
  ProgressMessage message{code, terminated.c_str(), value};
  callback(&message, user_data);
}

void DecodeContext::Log(uint32_t code, std::u16string_view argument) const {
  if (event_log != nullptr) event_log->Log(code, argument);
}

std::u16string DecodeContext::OldSourcePath(size_t index) const {
  std::u16string path = OldPath(index);
  if (index < held.size() && held[index]) path += kHoldSuffix;
  return path;
}

}  // namespace bw::decoder
