/*
 * Wraps the caller's callback. The constructor keeps it only when reporting is enabled and the
 * address is nonzero, and Send copies the text into a terminated string and holds a lock around
 * each call.
 */
#include "encoder/progress.h"

namespace bw::encoder {

Reporter::Reporter(bool enabled, uint64_t callback_address, uint64_t user_data) : user_data_(user_data) {
  if (enabled && callback_address != 0) callback_ = reinterpret_cast<ProgressCallback>(callback_address);
}

int Reporter::Send(uint32_t code, std::u16string_view text, int64_t value) const {
  if (callback_ == nullptr) return 0;
  // The callback gets a terminated text.
  const std::u16string owned(text);
  const ProgressMessage message{code, owned.c_str(), value};
  const std::lock_guard lock(mutex_);
  return callback_(&message, user_data_);
}

}  // namespace bw::encoder
