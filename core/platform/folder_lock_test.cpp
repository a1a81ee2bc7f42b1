/*
 * Tests FolderLock on POSIX: that it excludes a second lock in the same process and in forked
 * children, that moving and releasing behave correctly, that a waiting call blocks until a child
 * holder exits, and that links and missing paths are refused. Children report only through their
 * exit status and leave with _exit.
 */
#include "core/platform/folder_lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/native_path.h"
#include "core/platform/test_folder.h"

namespace bw::platform {
namespace {

// Tries the lock without waiting in a child process; returns the child's
// verdict: 0 acquired, 1 busy, 2 any other failure.
int TryInChild(const std::u16string& folder) {
  // The attempt runs in another process, so it opens its own descriptor and flock must refuse it.
  const pid_t pid = ::fork();
  if (pid == 0) {
    Result<FolderLock> lock = FolderLock::Acquire(folder, false);
    ::_exit(lock.ok() ? 0 : lock.status().kind() == ErrorKind::kBusy ? 1 : 2);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal gives -1, which differs from all three verdicts.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLock, HolderExcludesOthersInThisAndOtherProcesses) {
  TestFolder dir;
  Result<FolderLock> first = FolderLock::Acquire(dir.root(), false);
  ASSERT_TRUE(first.ok()) << first.status().message();
  EXPECT_TRUE(first->held());

  // A second open of the same folder in this process conflicts too.
  Result<FolderLock> second = FolderLock::Acquire(dir.root(), false);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.status().kind(), ErrorKind::kBusy);
  // The refusal message names the folder, found here by a fragment of the test folder's name.
  EXPECT_NE(second.status().message().find("bw_core_test_"), std::string::npos) << second.status().message();
  EXPECT_EQ(TryInChild(dir.root()), 1);

  // Moving keeps the lock held; only the new owner's end releases it.
  FolderLock moved = std::move(first.value());
  // The moved-from object holds nothing, so its Release does nothing and the child still finds the
  // folder busy.
  EXPECT_FALSE(first->held());
  first->Release();
  EXPECT_EQ(TryInChild(dir.root()), 1);
  moved.Release();
  EXPECT_FALSE(moved.held());
  EXPECT_EQ(TryInChild(dir.root()), 0);
  { Result<FolderLock> again = FolderLock::Acquire(dir.root(), true); EXPECT_TRUE(again.ok()); }
  // The waiting lock `again` was released when its scope ended, so this attempt succeeds.
  EXPECT_TRUE(FolderLock::Acquire(dir.root(), false).ok());  // released on destruction
}

TEST(FolderLock, WaitingBlocksUntilTheHolderLetsGo) {
  TestFolder dir;
  int pipe_fds[2];
  // The pipe lets the child announce that it holds the lock, so the parent cannot try first and
  // win the race.
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    Result<FolderLock> lock = FolderLock::Acquire(dir.root(), false);
    const char held = lock.ok() ? 'y' : 'n';
    (void)!::write(pipe_fds[1], &held, 1);
    ::usleep(200 * 1000);
    ::_exit(0);  // the exit drops the lock
  }
  ::close(pipe_fds[1]);
  char held = 0;
  // This blocks until the child has written its single byte.
  ASSERT_EQ(::read(pipe_fds[0], &held, 1), 1);
  ::close(pipe_fds[0]);
  ASSERT_EQ(held, 'y');
  // The child keeps the lock for about 200 ms, so an attempt that does not wait is refused at
  // once.
  EXPECT_EQ(FolderLock::Acquire(dir.root(), false).status().kind(), ErrorKind::kBusy);
  // This blocks until the child exits and the system drops its lock.
  Result<FolderLock> waited = FolderLock::Acquire(dir.root(), true);
  EXPECT_TRUE(waited.ok()) << waited.status().message();
  int status = 0;
  // Reaps the child so no zombie process remains.
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

TEST(FolderLock, RefusesWhatIsNoFolder) {
  TestFolder dir;
  ASSERT_TRUE(CreateDirectory(dir / u"real").ok());
  ASSERT_EQ(::symlink(ToNativePath(dir / u"real").c_str(), ToNativePath(dir / u"link").c_str()), 0);
  // Acquire trims the trailing separator, so O_NOFOLLOW still sees the link and refuses it.
  EXPECT_EQ(FolderLock::Acquire(dir / u"link\\", false).status().kind(), ErrorKind::kNotADirectory);
  EXPECT_EQ(FolderLock::Acquire(dir / u"none", false).status().kind(), ErrorKind::kNotFound);
  // A real folder with a trailing separator is accepted.
  EXPECT_TRUE(FolderLock::Acquire(dir / u"real\\", false).ok());
}

}  // namespace
}  // namespace bw::platform
