#pragma once
// Room for secrets (keys, and lines that may hold one): fixed arrays that are
// never reallocated, so no stale copy is left in freed memory, and that are
// cleared when they end with a clear the compiler may not leave out.
#include <array>
#include <cstddef>
#include <string_view>

namespace host {

// Sets `size` bytes at `data` to zero, even when nothing reads them again.
void secure_clear(void* data, std::size_t size) noexcept;

// Clears an object's bytes when the scope ends: for a record that holds keys
// among other things (a configuration record, a key table).
class ScopedClear {
 public:
  ScopedClear(void* data, std::size_t size) noexcept : data_(data), size_(size) {}
  ~ScopedClear() { secure_clear(data_, size_); }
  ScopedClear(const ScopedClear&) = delete;
  ScopedClear& operator=(const ScopedClear&) = delete;

 private:
  void* data_;
  std::size_t size_;
};

// A text of at most `Capacity` bytes, any byte NUL included, always followed
// by a NUL. What does not fit is refused, never reallocated.
template <std::size_t Capacity>
class SecretText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  SecretText() noexcept = default;
  explicit SecretText(std::string_view text) noexcept { assign(text); }
  SecretText(const SecretText& other) noexcept { assign(other.view()); }
  SecretText& operator=(const SecretText& other) noexcept {
    if (this != &other) assign(other.view());
    return *this;
  }
  ~SecretText() { clear(); }

  // False when the text is full and the byte was not taken.
  bool push_back(char c) noexcept {
    if (size_ == Capacity) return false;
    bytes_[size_++] = c;
    return true;
  }
  void pop_back() noexcept {
    if (size_ > 0) bytes_[--size_] = '\0';
  }
  // Cut at the capacity.
  void assign(std::string_view text) noexcept {
    clear();
    for (const char c : text)
      if (!push_back(c)) break;
  }
  void clear() noexcept {
    secure_clear(bytes_.data(), bytes_.size());
    size_ = 0;
  }

  const char* c_str() const noexcept { return bytes_.data(); }
  const char* data() const noexcept { return bytes_.data(); }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  char operator[](std::size_t at) const noexcept { return at < size_ ? bytes_[at] : '\0'; }
  char back() const noexcept { return size_ > 0 ? bytes_[size_ - 1] : '\0'; }
  std::string_view view() const noexcept { return {bytes_.data(), size_}; }
  operator std::string_view() const noexcept { return view(); }

  friend bool operator==(const SecretText& a, std::string_view b) noexcept { return a.view() == b; }

 private:
  std::array<char, Capacity + 1> bytes_{};
  std::size_t size_ = 0;
};

// The longest line read where a key may come (the terminal, standard input,
// a key file): far more than a key, and a bound on what a huge or endless
// input costs before it is refused.
inline constexpr std::size_t kSecretLineMax = 4096;
using SecretLineText = SecretText<kSecretLineMax>;

}  // namespace host
