// The screen-free file loop: exact output for every method and the sizes
// around the block and chunk boundaries, the blocks it reports, and the
// failures that end it (a source that cannot be read, a destination that
// stores fewer bytes than asked).
#include "crypt/file_transform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "state/method_names.h"

namespace {

using cryptest::ScratchDir;

struct Outcome {
  TransformResult result;
  std::vector<BlockTrace> blocks;
};

Outcome transform(const ScratchDir& dir, const std::string& from, const std::string& to, const TransformSettings& how) {
  dos::File source = dos::File::open(dir.dos(from).c_str(), dos::Access::read);
  dos::File destination = dos::File::create(dir.dos(to).c_str());
  EXPECT_TRUE(source && destination);
  Outcome run;
  run.result = transform_file(source, destination, how, [&](const BlockTrace& b) { run.blocks.push_back(b); });
  return run;
}

struct SizeCase {
  std::size_t size;
  int16_t first_method;  // past a chunk, method 5 alone: it runs every step
};
constexpr SizeCase kSizes[] = {{0, 1},
                               {1, 1},
                               {16383, 1},
                               {16384, 1},
                               {16385, 1},
                               {40000, 1},
                               {kTransformChunkBytes, 5},
                               {kTransformChunkBytes + 5, 5}};

TEST(FileTransform, EveryMethodWritesTheBlockwiseCipherAndDecryptsBack) {
  const ScratchDir dir;
  const char* key = "Keyless";
  for (const auto [size, first_method] : kSizes) {
    const std::vector<uint8_t> plain = cryptest::sample_bytes(size, static_cast<uint32_t>(size));
    dir.write("PLAIN.BIN", plain);
    for (int16_t method = first_method; method <= kMethodCount; ++method) {
      SCOPED_TRACE("size " + std::to_string(size) + " method " + std::to_string(method));
      const Outcome encrypted = transform(dir, "PLAIN.BIN", "CODED.ENC", {key, method, 'E'});
      EXPECT_EQ(encrypted.result.status, TransformStatus::done);
      EXPECT_EQ(encrypted.result.bytes_read, size);
      EXPECT_EQ(encrypted.result.bytes_written, size);
      EXPECT_TRUE(dir.read("CODED.ENC") == cryptest::expected_output(plain, key, method, 'E'));

      const Outcome decrypted = transform(dir, "CODED.ENC", "BACK.BIN", {key, method, 'D'});
      EXPECT_EQ(decrypted.result.status, TransformStatus::done);
      EXPECT_TRUE(dir.read("BACK.BIN") == plain);
    }
  }
}

TEST(FileTransform, BlocksAreCountedAsIfReadOneAtATime) {
  const ScratchDir dir;
  struct Case {
    std::size_t size;
    std::vector<int16_t> sizes;
  };
  const Case cases[] = {
      {0, {0}},
      {16385, {16384, 1}},
      {32768, {16384, 16384, 0}},
      {40000, {16384, 16384, 7232}},
  };
  for (const Case& c : cases) {
    dir.write("IN.BIN", cryptest::sample_bytes(c.size));
    const Outcome run = transform(dir, "IN.BIN", "OUT.BIN", {"K", 1, 'E'});
    std::vector<int16_t> seen;
    for (std::size_t i = 0; i < run.blocks.size(); ++i) {
      EXPECT_EQ(run.blocks[i].number, i + 1);
      seen.push_back(run.blocks[i].size);
    }
    EXPECT_EQ(seen, c.sizes) << "size " << c.size;
    EXPECT_EQ(run.result.blocks, c.sizes.size());
  }
  // A file of whole chunks ends with one empty block after them.
  dir.write("IN.BIN", cryptest::sample_bytes(2 * kTransformChunkBytes));
  const Outcome run = transform(dir, "IN.BIN", "OUT.BIN", {"K", 1, 'E'});
  ASSERT_EQ(run.blocks.size(), 2 * kTransformChunkBlocks + 1);
  EXPECT_EQ(run.blocks.back().size, 0);
  EXPECT_EQ(run.blocks.back().number, 2 * kTransformChunkBlocks + 1);
}

TEST(FileTransform, ShortWriteIsAFailure) {
  const ScratchDir dir;
  // The limit falls inside the second chunk.
  dir.write("IN.BIN", cryptest::sample_bytes(5 * kTransformChunkBytes));
  Outcome run;
  {
    const cryptest::FileSizeLimit limit(kTransformChunkBytes + 20000);
    run = transform(dir, "IN.BIN", "OUT.BIN", {"K", 5, 'E'});
  }
  EXPECT_EQ(run.result.status, TransformStatus::write_failed);
  EXPECT_EQ(run.result.bytes_written, kTransformChunkBytes + 20000);
  // The chunk that failed was transformed and told of, as in turn; on two
  // threads the chunk after it may have been transformed too, never told.
  EXPECT_GE(run.blocks.size(), 2 * kTransformChunkBlocks);
  EXPECT_LE(run.blocks.size(), 4 * kTransformChunkBlocks);
}

TEST(FileTransform, ReadErrorIsAFailure) {
  const ScratchDir dir;
  // Reading a process's own memory file at offset 0 fails: nothing is mapped there.
  dos::File source = dos::File::open("C:\\PROC\\SELF\\MEM", dos::Access::read);
  if (!source) GTEST_SKIP() << "no memory file to read here";
  dos::File destination = dos::File::create(dir.dos("OUT.BIN").c_str());
  int observed = 0;
  const TransformResult result =
      transform_file(source, destination, {"K", 1, 'E'}, [&](const BlockTrace&) { ++observed; });
  EXPECT_EQ(result.status, TransformStatus::read_failed);
  EXPECT_EQ(result.blocks, 0u);
  EXPECT_EQ(result.bytes_written, 0u);
  EXPECT_EQ(observed, 0);
}

TEST(FileTransform, ReadErrorAfterPartOfAChunkIsAFailureNotTheEnd) {
  // The memory file of the process, read from a page that is followed by an
  // unmapped one: the first read brings the page, the next fails with EIO,
  // as a disk that fails part-way through a chunk.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  auto* area =
      static_cast<uint8_t*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(area, MAP_FAILED);
  ASSERT_EQ(::munmap(area + page, page), 0);
  const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no memory file to read here";
  ASSERT_EQ(::lseek(fd, static_cast<off_t>(reinterpret_cast<uintptr_t>(area)), SEEK_SET),
            static_cast<off_t>(reinterpret_cast<uintptr_t>(area)));
  dos::File source(dos::adopt_host_descriptor(fd));
  const ScratchDir dir;
  dos::File destination = dos::File::create(dir.dos("OUT.BIN").c_str());
  const TransformResult result = transform_file(source, destination, {"K", 1, 'E'});
  ::munmap(area, page);
  EXPECT_EQ(result.status, TransformStatus::read_failed);
  EXPECT_EQ(result.error, EIO);
  EXPECT_EQ(result.bytes_written, 0u);
}

TEST(FileTransform, ObserverThatThrowsStopsTheLoopCleanly) {
  const ScratchDir dir;
  dir.write("IN.BIN", cryptest::sample_bytes(4 * kTransformChunkBytes));
  dos::File source = dos::File::open(dir.dos("IN.BIN").c_str(), dos::Access::read);
  dos::File destination = dos::File::create(dir.dos("OUT.BIN").c_str());
  EXPECT_THROW(transform_file(source, destination, {"K", 1, 'E'},
                              [](const BlockTrace& block) {
                                if (block.number == 3) throw std::runtime_error("stop");
                              }),
               std::runtime_error);
}

// A stop asked for (the screen's Esc) ends the loop before the next chunk is
// read: in turn (two chunks), asked for while the first chunk is told; on two
// threads (eight chunks, where the second thread may be chunks ahead of what
// is told), asked for before the start.
TEST(FileTransform, StopAskedForEndsTheLoopBeforeTheNextChunk) {
  const ScratchDir dir;
  struct Case {
    std::size_t chunks;
    uint64_t stop_at_block;  // 0: before the start
    uint64_t written;
  };
  for (const Case c : {Case{2, 3, kTransformChunkBytes}, Case{8, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.chunks) + " chunks");
    const std::size_t size = c.chunks * kTransformChunkBytes + 9;
    dir.write("IN.BIN", cryptest::sample_bytes(size));
    std::atomic<bool> stop = c.stop_at_block == 0;
    dos::File source = dos::File::open(dir.dos("IN.BIN").c_str(), dos::Access::read);
    dos::File destination = dos::File::create(dir.dos("OUT.BIN").c_str());
    TransformSettings settings{"K", 1, 'E'};
    settings.stop = &stop;
    const TransformResult result = transform_file(source, destination, settings, [&](const BlockTrace& block) {
      if (block.number == c.stop_at_block) stop = true;
    });
    EXPECT_EQ(result.status, TransformStatus::stopped);
    EXPECT_EQ(result.bytes_written, c.written);
    EXPECT_EQ(result.blocks * kCipherBlockBytes, c.written);
  }
}

// The output's first bytes are kept as they are written, in turn and on two
// threads (a file of three chunks and more), and no more than asked for.
TEST(FileTransform, TheSampleHoldsTheOutputsStart) {
  const ScratchDir dir;
  for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{40000}, 3 * kTransformChunkBytes + 7}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> plain = cryptest::sample_bytes(size, 5);
    dir.write("PLAIN.BIN", plain);
    dos::File source = dos::File::open(dir.dos("PLAIN.BIN").c_str(), dos::Access::read);
    dos::File destination = dos::File::create(dir.dos("CODED.ENC").c_str());
    OutputSample sample(20000);
    EXPECT_EQ(transform_file(source, destination, {"Key", 4, 'E'}, {}, &sample).status, TransformStatus::done);
    const std::vector<uint8_t> written = cryptest::expected_output(plain, "Key", 4, 'E');
    ASSERT_EQ(sample.size, std::min<std::size_t>(size, 20000));
    EXPECT_TRUE(
        std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(sample.size), sample.bytes.begin()));
  }
}

// With one processor the loop reads, transforms and writes in turn; with more
// it runs on two threads. Both write the same bytes and count the same blocks.
TEST(FileTransform, OneProcessorOrManyWriteTheSameBytes) {
  const ScratchDir dir;
  const std::size_t size = 3 * kTransformChunkBytes + 7;
  const std::vector<uint8_t> plain = cryptest::sample_bytes(size, 11);
  dir.write("PLAIN.BIN", plain);
  const Outcome two_threads = transform(dir, "PLAIN.BIN", "MANY.ENC", {"Key", 5, 'E'});

  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const Outcome in_turn = transform(dir, "PLAIN.BIN", "ONE.ENC", {"Key", 5, 'E'});
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);

  const std::vector<uint8_t> expected = cryptest::expected_output(plain, "Key", 5, 'E');
  EXPECT_TRUE(dir.read("MANY.ENC") == expected);
  EXPECT_TRUE(dir.read("ONE.ENC") == expected);
  EXPECT_EQ(two_threads.blocks.size(), in_turn.blocks.size());
  EXPECT_EQ(two_threads.result.bytes_read, size);
  EXPECT_EQ(in_turn.result.bytes_written, size);
}

}  // namespace
