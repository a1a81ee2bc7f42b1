#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/platform/mapped_file.h"
#include "core/platform/native_path.h"
#include "core/platform/posix_open.h"

namespace bw::platform {
namespace {

// A guarded read in progress on this thread: where to jump back to when a
// page of [begin, end) turns out to have no file behind it.
struct BusGuard {
  sigjmp_buf resume;
  const uint8_t* begin;
  const uint8_t* end;
};

thread_local BusGuard* active_guard = nullptr;
struct sigaction earlier_bus_action {};

// Mappings whose missing pages read as zeros. The fault handler only reads
// the table; a slot is claimed under the lock, its bounds published last and
// withdrawn first, so the handler never sees a slot half filled.
struct ZeroSlot {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
constexpr int kZeroSlots = 256;
ZeroSlot zero_slots[kZeroSlots];
std::mutex zero_slots_lock;
uintptr_t page_size = 4096;

int ClaimZeroSlot(const uint8_t* data, size_t size) {
  std::lock_guard<std::mutex> lock(zero_slots_lock);
  for (int i = 0; i < kZeroSlots; ++i) {
    ZeroSlot& slot = zero_slots[i];
    if (slot.begin.load(std::memory_order_relaxed) != 0) continue;
    slot.cut.store(false, std::memory_order_relaxed);
    slot.end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_relaxed);
    slot.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
    return i;
  }
  return -1;
}

// Puts zero pages from the faulting page to the mapping's end, so the read
// that faulted, and every later one, finds bytes; true when `at` was in such
// a mapping and the pages are in place.
bool FillWithZeros(uintptr_t at) {
  for (ZeroSlot& slot : zero_slots) {
    const uintptr_t begin = slot.begin.load(std::memory_order_acquire);
    if (begin == 0 || at < begin) continue;
    const uintptr_t end = slot.end.load(std::memory_order_relaxed);
    if (at >= end) continue;
    const uintptr_t from = at & ~(page_size - 1);
    const uintptr_t to = (end + page_size - 1) & ~(page_size - 1);
    void* placed = ::mmap(reinterpret_cast<void*>(from), to - from, PROT_READ,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (placed == MAP_FAILED) return false;
    slot.cut.store(true, std::memory_order_relaxed);
    return true;
  }
  return false;
}

void OnBusFault(int signal, siginfo_t* info, void* context) {
  BusGuard* guard = active_guard;
  const auto* at = static_cast<const uint8_t*>(info->si_addr);
  if (guard != nullptr && at >= guard->begin && at < guard->end) {
    active_guard = nullptr;
    siglongjmp(guard->resume, 1);
  }
  // Returning retries the read, which now finds the zero pages.
  if (FillWithZeros(reinterpret_cast<uintptr_t>(at))) return;
  // Not a guarded read: the fault is someone else's, handled as it was
  // before this handler came.
  if ((earlier_bus_action.sa_flags & SA_SIGINFO) != 0 && earlier_bus_action.sa_sigaction != nullptr) {
    earlier_bus_action.sa_sigaction(signal, info, context);
    return;
  }
  if (earlier_bus_action.sa_handler != SIG_DFL && earlier_bus_action.sa_handler != SIG_IGN &&
      earlier_bus_action.sa_handler != nullptr) {
    earlier_bus_action.sa_handler(signal);
    return;
  }
  ::signal(SIGBUS, SIG_DFL);
  ::raise(SIGBUS);
}

void InstallBusHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusFault;
    // Not blocked inside the handler: it leaves by a jump that restores no
    // signal mask (saving one would cost a system call per guarded read).
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    if (const long size = ::sysconf(_SC_PAGESIZE); size > 0) page_size = static_cast<uintptr_t>(size);
    ::sigaction(SIGBUS, &action, &earlier_bus_action);
  });
}

}  // namespace

Result<MappedFile> MappedFile::Open(std::u16string_view path, uint64_t load_up_to, WhenCutShort when_cut_short) {
  Result<NativePath> native = EncodeNativePath(path);
  if (!native) return native.status();
  Result<int> opened = OpenRegularFile(*native, O_RDONLY, 0, "map", path);
  if (!opened) return opened.status();
  const int fd = *opened;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return Status::FromErrno(error, "map", path);
  }
  const auto size = static_cast<size_t>(st.st_size);
  if (size == 0) {
    ::close(fd);
    return MappedFile(nullptr, 0);
  }
  InstallBusHandler();
  const int populate = static_cast<uint64_t>(st.st_size) <= load_up_to ? MAP_POPULATE : 0;
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | populate, fd, 0);
  const int error = errno;
  ::close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED) return Status::FromErrno(error, "map", path);
  int slot = -1;
  if (when_cut_short == WhenCutShort::kZeros) {
    slot = ClaimZeroSlot(static_cast<const uint8_t*>(data), size);
    if (slot < 0) {
      ::munmap(data, size);
      return Status::FromErrno(EMFILE, "map", path);
    }
  }
  return MappedFile(static_cast<const uint8_t*>(data), size, slot);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      zero_slot_(std::exchange(other.zero_slot_, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    zero_slot_ = std::exchange(other.zero_slot_, -1);
  }
  return *this;
}

bool MappedFile::CutShort() const {
  return zero_slot_ >= 0 && zero_slots[zero_slot_].cut.load(std::memory_order_relaxed);
}

MappedFile::~MappedFile() { Release(); }

void MappedFile::DropResident() const {
  // A private mapping that was never written holds nothing but copies of
  // the cache, so dropping its pages loses nothing.
  if (data_ != nullptr) ::madvise(const_cast<uint8_t*>(data_), size_, MADV_DONTNEED);
}

bool MappedFile::GuardedRead(void (*read)(void* context), void* context) const {
  BusGuard guard;
  guard.begin = data_;
  guard.end = data_ + size_;
  BusGuard* const outer = active_guard;
  if (sigsetjmp(guard.resume, 0) != 0) {
    active_guard = outer;
    return false;
  }
  active_guard = &guard;
  // Keeps the compiler from moving the reads out of the guarded stretch.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  read(context);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  active_guard = outer;
  return true;
}

bool MappedFile::CopyOut(uint64_t offset, void* to, size_t size) const {
  struct Copy {
    const uint8_t* from;
    void* to;
    size_t size;
  } copy{data_ + offset, to, size};
  return GuardedRead([](void* c) {
    const auto* job = static_cast<const Copy*>(c);
    std::memcpy(job->to, job->from, job->size);
  }, &copy);
}

void MappedFile::Release() {
  if (zero_slot_ >= 0) {
    // Withdrawn before the pages go, so no fault elsewhere is taken for ours.
    std::lock_guard<std::mutex> lock(zero_slots_lock);
    zero_slots[zero_slot_].begin.store(0, std::memory_order_release);
    zero_slot_ = -1;
  }
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace bw::platform
