// Moving the bytes of many staged copies (see StagedCopy) on two threads, so
// that a pass over many files uses both cores while everything else stays in
// order on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

#include "decoder/copy_file.h"

namespace bw::decoder {

// Moves the bytes of staged copies on the calling thread and one worker and
// hands the copies back in the order they came in. At most `window` copies
// are in at once, each holding its work file open; each thread has one
// buffer. The calling thread moves bytes only while it waits for the oldest
// copy, so Begin and Finish of other copies overlap the worker's byte work.
// Without a worker (the system refused a thread) the calling thread moves
// every copy's bytes itself, one by one.
class CopyPipeline {
 public:
  explicit CopyPipeline(size_t window);
  // Copies still in are dropped unfinished: their work files are deleted.
  ~CopyPipeline();
  CopyPipeline(const CopyPipeline&) = delete;
  CopyPipeline& operator=(const CopyPipeline&) = delete;

  bool full() const;
  bool empty() const;
  // Takes a begun copy, or one never begun that only keeps its narration's
  // place in the order.
  void Push(std::unique_ptr<StagedCopy> copy);
  // The oldest copy, its bytes moved; null when none is in.
  std::unique_ptr<StagedCopy> Pop();
  // True when a copy inside lands at `final_path`: its work file is not yet
  // committed, so a copy that reads that file must wait for it.
  bool Writes(std::u16string_view final_path) const;

 private:
  enum class State : uint8_t { kWaiting, kMoving, kMoved };
  struct Slot {
    std::unique_ptr<StagedCopy> copy;
    State state = State::kWaiting;
  };

  void Work();
  Slot* FirstWaiting();
  // Moves `slot`'s bytes with the lock released.
  void Move(std::unique_lock<std::mutex>& lock, Slot& slot, std::span<uint8_t> buffer);

  const size_t window_;
  // Copies waiting that wake a sleeping worker: waking it for each one costs
  // a switch per small file, more than its bytes.
  const size_t wake_at_;
  mutable std::mutex mutex_;
  std::condition_variable work_arrived_;
  std::condition_variable copy_moved_;
  std::deque<std::unique_ptr<Slot>> slots_;  // oldest first
  size_t waiting_ = 0;
  bool worker_asleep_ = false;
  bool caller_asleep_ = false;
  bool stopping_ = false;
  std::unique_ptr<uint8_t[]> own_buffer_;  // the calling thread's, made on first use
  std::thread worker_;
};

}  // namespace bw::decoder
