/* The yardstick of `clkbx --stats` in bench/whole_program.sh: a plain C
 * program that counts the bytes of each file named in the usual fast way
 * (1 MiB reads, four interleaved tables summed at the end) and prints the 256
 * counts, so that its work cannot be optimised away. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { chunk_size = 1 << 20 };

static int count_file(const char* path, uint64_t counts[256]) {
  static uint64_t tables[4][256];
  static unsigned char buffer[chunk_size];
  memset(tables, 0, sizeof tables);
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      close(fd);
      return -1;
    }
    if (got == 0) break;
    const unsigned char* p = buffer;
    const unsigned char* const end = buffer + got;
    for (; p + 4 <= end; p += 4) {
      uint32_t c;
      memcpy(&c, p, 4);
      ++tables[0][c & 0xFF];
      ++tables[1][c >> 8 & 0xFF];
      ++tables[2][c >> 16 & 0xFF];
      ++tables[3][c >> 24];
    }
    while (p < end) ++tables[0][*p++];
  }
  close(fd);
  for (int v = 0; v < 256; ++v) counts[v] = tables[0][v] + tables[1][v] + tables[2][v] + tables[3][v];
  return 0;
}

int main(int argc, char** argv) {
  int status = 0;
  for (int k = 1; k < argc; ++k) {
    uint64_t counts[256];
    if (count_file(argv[k], counts) != 0) {
      perror(argv[k]);
      status = 1;
      continue;
    }
    printf("%s\n", argv[k]);
    for (int v = 0; v < 256; ++v) printf("%llu%c", (unsigned long long)counts[v], v % 16 == 15 ? '\n' : ' ');
  }
  return status;
}
