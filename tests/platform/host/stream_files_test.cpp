// Streams as sources and destinations: a fifo source waits for its writer,
// and a stream destination is never a regular file written in place.
#include "platform/host/stream_files.h"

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

}  // namespace
