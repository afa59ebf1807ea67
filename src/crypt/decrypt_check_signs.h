#pragma once
// The signs a decrypt's output is read by: the signatures of common file
// types, whether bytes read as text, and how far their single-byte and
// pair counts stand from those of random bytes.
#include <cstddef>
#include <cstdint>

namespace decrypt_check_detail {

// True when the bytes begin as a common file type does (an archive, an
// image, a program, a database, a document, a sound), by a signature of at
// least `shortest` bytes.
bool has_file_signature(const uint8_t* bytes, std::size_t n, std::size_t shortest = 0);

// True when the bytes read as text: almost no control characters but tab,
// line and page ends and escape, in ASCII, UTF-8, a single-byte code page
// or a two-byte one, or UTF-16.
bool looks_like_text(const uint8_t* bytes, std::size_t n);

// How many standard deviations the count of equal byte pairs (any two
// places) stands above that of random bytes: about 0 for random bytes,
// tens or hundreds for text or data of any structure.
double byte_collision_z(const uint8_t* bytes, std::size_t n);

// The same for neighbouring pairs of bytes, counted as 65536 values.
double pair_collision_z(const uint8_t* bytes, std::size_t n);

// How many runs of three neighbouring bytes (not all three alike) repeat
// one met before: a scrambled order repeats fewer than the order it came
// from. Reads at most 16384 bytes.
std::size_t repeated_triples(const uint8_t* bytes, std::size_t n);

}  // namespace decrypt_check_detail
