// Streams as sources and destinations: a fifo source waits for its writer,
// and a stream destination is never a regular file written in place.
#include "platform/host/stream_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

TEST(StreamFiles, FifoSourceWaitsForAWriterRatherThanEndingAtOnce) {
  TempDir dir;
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (FILE* f = std::fopen(fifo.c_str(), "w")) {
      std::fputs("late data", f);
      std::fclose(f);
    }
  });
  host::Opened source = host::open_source(fifo.c_str());
  ASSERT_TRUE(source.file) << host::problem_text(source.problem);
  EXPECT_FALSE(host::is_regular_file(source.file));
  char bytes[32] = {};
  std::size_t got = 0;
  for (int32_t n = 1; n > 0 && got < sizeof bytes; got += static_cast<std::size_t>(n > 0 ? n : 0))
    n = source.file.read(bytes + got, static_cast<uint32_t>(sizeof bytes - got));
  writer.join();
  EXPECT_EQ(std::string(bytes, got), "late data");
}

TEST(StreamFiles, SourcesAndDestinationsThatAreRefused) {
  TempDir dir;
  const std::string file = dir.write("file", "keep me").string();
  EXPECT_FALSE(host::is_stream_destination(file.c_str()));
  EXPECT_TRUE(host::is_stream_destination("/dev/null"));
  EXPECT_TRUE(host::is_stream_destination("-"));
  // A regular file where a stream was found (swapped since the check) is
  // not written in place, and is left as it was.
  const host::Opened swapped = host::open_stream_destination(file.c_str());
  EXPECT_FALSE(swapped.file);
  EXPECT_EQ(swapped.problem.failure, host::Failure::changed);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  // Devices and directories are no sources.
  EXPECT_EQ(host::open_source("/dev/null").problem.kind, host::PathKind::character_device);
  EXPECT_EQ(host::open_source(dir.path().c_str()).problem.kind, host::PathKind::directory);
}

// Only names of the process's own descriptors mean a descriptor; a regular
// file reached by another name is a file even while standard output has it
// open (a shell's `1<>DEST` or `>> DEST`).
TEST(StreamFiles, DescriptorNamesAreTheDescriptorAndOtherNamesWhatTheyReach) {
  TempDir dir;
  const std::string file = dir.write("ex.enc", "existing").string();
  const std::string link = (dir.path() / "out").string();
  ASSERT_EQ(::symlink("/dev/stdout", link.c_str()), 0);
  const std::string other_process = "/proc/1/fd/1";
  const std::string own_pid_fd = "/proc/" + std::to_string(::getpid()) + "/fd/1";
  for (const char* name :
       {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/stderr", own_pid_fd.c_str(), link.c_str()})
    EXPECT_TRUE(host::is_descriptor_name(name)) << name;
  for (const char* name : {"-", file.c_str(), "/dev/null", "/proc/self/fd", other_process.c_str(), "/proc/self/fd/x"})
    EXPECT_FALSE(host::is_descriptor_name(name)) << name;

  const int saved = ::dup(STDOUT_FILENO);
  const int redirected = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(redirected, 0);
  ASSERT_EQ(::dup2(redirected, STDOUT_FILENO), STDOUT_FILENO);
  const bool file_is_stream = host::is_stream_destination(file.c_str());
  const bool descriptor_is_stream = host::is_stream_destination("/dev/stdout");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(redirected);
  EXPECT_FALSE(file_is_stream);
  EXPECT_TRUE(descriptor_is_stream);
}

TEST(StreamFiles, TheSamePipeOrFifoUnderAnyNamesIsTold) {
  TempDir dir;
  const std::string fifo = (dir.path() / "ff").string();
  const std::string other = (dir.path() / "other").string();
  const std::string link = (dir.path() / "link").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  const std::string file = dir.write("file", "x").string();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string read_end = "/proc/self/fd/" + std::to_string(ends[0]);
  const std::string write_end = "/dev/fd/" + std::to_string(ends[1]);
  EXPECT_TRUE(host::same_pipe(fifo.c_str(), fifo.c_str()));
  EXPECT_TRUE(host::same_pipe(link.c_str(), fifo.c_str()));
  EXPECT_TRUE(host::same_pipe(read_end.c_str(), write_end.c_str()));
  EXPECT_FALSE(host::same_pipe(fifo.c_str(), other.c_str()));
  EXPECT_FALSE(host::same_pipe(file.c_str(), file.c_str()));  // the output check refuses that one
  EXPECT_FALSE(host::same_pipe(fifo.c_str(), "/dev/null"));
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
