#include "decoder/copy_pipeline.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "decoder/decoder_constants.h"

namespace bw::decoder {

CopyPipeline::CopyPipeline(size_t window)
    : window_(std::max<size_t>(window, 1)), wake_at_(std::max<size_t>(window_ / 4, 1)) {
  try {
    worker_ = std::thread([this] { Work(); });
  } catch (const std::system_error&) {
    // No second thread: Pop moves every copy's bytes itself.
  }
}

CopyPipeline::~CopyPipeline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_arrived_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool CopyPipeline::full() const {
  std::lock_guard lock(mutex_);
  return slots_.size() >= window_;
}

bool CopyPipeline::empty() const {
  std::lock_guard lock(mutex_);
  return slots_.empty();
}

void CopyPipeline::Push(std::unique_ptr<StagedCopy> copy) {
  auto slot = std::make_unique<Slot>();
  slot->state = copy->has_bytes() ? State::kWaiting : State::kMoved;
  slot->copy = std::move(copy);
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (slot->state == State::kWaiting) wake = ++waiting_ >= wake_at_ && worker_asleep_;
    slots_.push_back(std::move(slot));
  }
  if (wake) work_arrived_.notify_one();
}

std::unique_ptr<StagedCopy> CopyPipeline::Pop() {
  std::unique_lock lock(mutex_);
  if (slots_.empty()) return nullptr;
  Slot& oldest = *slots_.front();
  // The worker sleeps while this thread moves the oldest: wake it for the rest.
  if (oldest.state != State::kMoved && worker_asleep_ && waiting_ > 1) work_arrived_.notify_one();
  while (oldest.state != State::kMoved) {
    // Rather than wait for the worker, move the bytes of the oldest copy
    // left waiting, the one needed soonest.
    Slot* next = FirstWaiting();
    if (next == nullptr) {
      caller_asleep_ = true;
      copy_moved_.wait(lock);
      caller_asleep_ = false;
      continue;
    }
    if (!own_buffer_) own_buffer_.reset(new uint8_t[kCopyPiece]);
    Move(lock, *next, std::span<uint8_t>(own_buffer_.get(), kCopyPiece));
  }
  std::unique_ptr<StagedCopy> copy = std::move(oldest.copy);
  slots_.pop_front();
  return copy;
}

bool CopyPipeline::Writes(std::u16string_view final_path) const {
  std::lock_guard lock(mutex_);
  return std::any_of(slots_.begin(), slots_.end(), [final_path](const std::unique_ptr<Slot>& slot) {
    // Set before the copy came in, and never empty once begun.
    return slot->copy->destination() == final_path;
  });
}

CopyPipeline::Slot* CopyPipeline::FirstWaiting() {
  for (auto& slot : slots_)
    if (slot->state == State::kWaiting) return slot.get();
  return nullptr;
}

void CopyPipeline::Move(std::unique_lock<std::mutex>& lock, Slot& slot, std::span<uint8_t> buffer) {
  slot.state = State::kMoving;
  --waiting_;
  lock.unlock();
  slot.copy->MoveBytes(buffer);
  lock.lock();
  slot.state = State::kMoved;
  if (caller_asleep_) copy_moved_.notify_one();
}

void CopyPipeline::Work() {
  // Not cleared: every byte is read into before it is used.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCopyPiece]);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return;
    if (Slot* slot = FirstWaiting(); slot != nullptr) {
      Move(lock, *slot, std::span<uint8_t>(buffer.get(), kCopyPiece));
    } else {
      worker_asleep_ = true;
      work_arrived_.wait(lock);
      worker_asleep_ = false;
    }
  }
}

}  // namespace bw::decoder
