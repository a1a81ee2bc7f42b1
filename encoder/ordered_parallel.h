// Work on many items at once, results taken in order: the pattern behind the
// parallel checksums and deltas, whose effects (progress reports, package
// bytes) must come out exactly as a one-thread run makes them.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace bw::encoder {

// The number of workers for a request: 0 means one per core.
unsigned EffectiveThreads(unsigned requested);

// Runs work(i) for every i in [0, n) on `threads` workers, never more than
// `window` items ahead of the consumer, and calls consume(i) on the calling
// thread in index order once item i is done. When consume returns false no
// further item starts and the call returns after the running ones finish.
// With one thread everything runs on the calling thread.
template <typename Work, typename Consume>
void RunOrdered(size_t n, unsigned threads, size_t window, Work&& work, Consume&& consume) {
  window = std::max<size_t>(window, 1);
  if (threads <= 1 || n <= 1) {
    for (size_t i = 0; i < n; ++i) {
      work(i);
      if (!consume(i)) return;
    }
    return;
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<char> done(n, 0);
  size_t next = 0;
  size_t consumed = 0;
  bool stop = false;
  auto worker = [&] {
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || next >= n || next < consumed + window; });
        if (stop || next >= n) return;
        i = next++;
      }
      work(i);
      {
        std::lock_guard lock(mutex);
        done[i] = 1;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  const unsigned count = static_cast<unsigned>(std::min<size_t>(threads, n));
  pool.reserve(count);
  for (unsigned t = 0; t < count; ++t) pool.emplace_back(worker);
  for (size_t i = 0; i < n; ++i) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return done[i] != 0; });
    }
    const bool go_on = consume(i);
    {
      std::lock_guard lock(mutex);
      consumed = i + 1;
      if (!go_on) stop = true;
    }
    changed.notify_all();
    if (!go_on) break;
  }
  for (auto& t : pool) t.join();
}

}  // namespace bw::encoder
