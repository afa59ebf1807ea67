#pragma once
// The DOS file services the program was written against, over the Linux file
// system.  Drive C: is the host root (/tmp/ck1 is C:\TMP\CK1); paths take \ or /,
// a path without a drive is relative to the current directory; names are found
// case-insensitively and shown in 8.3 form, long host names through aliases.
// Files are byte streams; every host error is a failed call, never an exception.
#include <cstddef>
#include <cstdint>

namespace dos {

enum class Access : uint8_t { read, write, read_write };

// An existing regular file, not truncated; a handle >= 0, or -1.
int open_file(const char* dos_path, Access access) noexcept;
// Creates the file (name as given) or truncates the one found; read/write; -1 on failure.
int create_file(const char* dos_path) noexcept;
// Bytes read, 0 at the end of the file, -1 on error.
int32_t read_file(int handle, void* buffer, uint32_t count) noexcept;
// The same at a given position from the start, leaving the file's position
// alone (pread), so that two threads may read one file at different places at
// once; -1 also for a negative position.
int32_t read_file_at(int handle, int64_t offset, void* buffer, uint32_t count) noexcept;
// Bytes written, fewer than asked when the disk is full, -1 on error.
int32_t write_file(int handle, const void* buffer, uint32_t count) noexcept;
// The same at a given position from the start, leaving the file's position
// alone (pwrite), so that two threads may write one file at different places
// at once; -1 also for a negative position. A file opened for appending
// would put the bytes at its end instead: not for such a file.
int32_t write_file_at(int handle, int64_t offset, const void* buffer, uint32_t count) noexcept;
// whence 0 from the start, 1 from the current position, 2 from the end; the new
// position or -1 (the position is then unchanged).
int32_t seek_file(int handle, int32_t offset, int whence) noexcept;
// The length in bytes; -1 on error or when it does not fit 31 bits.  The
// position is unchanged.
int32_t file_length(int handle) noexcept;
// The same two with 64-bit positions, for files of 2 GiB and more: the new
// position (-1 on error, position unchanged) and the length (-1 on error).
int64_t seek_file64(int handle, int64_t offset, int whence) noexcept;
int64_t file_length64(int handle) noexcept;
// Sends the file's written data to the disk (fsync); false on an invalid
// handle or when the host reports the data not stored.
bool flush_file(int handle) noexcept;
// False for a handle that is not open or when the host reports lost data.
bool close_file(int handle) noexcept;
bool delete_file(const char* dos_path) noexcept;
// The host's error number (errno) of the last read, write, flush or close
// that failed or stopped short: a read error, a full disk, a file-size limit.
// DOS keeps an extended error for the last failed call; this is ours, so a
// message can name the true cause.  0 before any such failure.
int last_error() noexcept;
// A regular file that open_file for reading finds (and could open).
bool file_exists(const char* dos_path) noexcept;

// Like create_file, for files that hold secrets.  A new file gets host_mode
// (0600 for owner-only), less the process's umask; a file found keeps its mode
// and is truncated (restrict_to_owner then narrows it).  A symbolic link in
// the last component is refused rather than followed, as is anything but a
// regular file, so the data never lands where a planted link points; so is a
// read-only file (see open_update_nofollow).  -1 on failure.
int create_file_mode(const char* dos_path, unsigned host_mode) noexcept;
// A new file only, as DOS's Create New File does: created exclusively, so a
// name that is taken (a file, a directory, a link, even one made after a
// lookup) is never opened, truncated or followed.  Read/write, mode as in
// create_file_mode; -1 when the name is taken (last_error() EEXIST) or on
// any other failure.
int create_new_file(const char* dos_path, unsigned host_mode) noexcept;
// Drops the group and other permission bits of an open file (fchmod), so
// only its owner can reach it; the owner's bits stay.  Call it before writing
// anything secret: a reader that opened the file earlier keeps its access.
bool restrict_to_owner(int handle) noexcept;
// An existing regular file for reading and writing, not truncated, reached
// without following a symbolic link in the last component.  -1 for a link, a
// directory, a fifo, a device, a missing file and a read-only one.  A file is
// read-only when its owner write bit is clear (the bit a listing shows as the
// read-only attribute): such a file is refused even to root, whom the host
// would let write it, as DOS refuses to open a read-only file for writing.
int open_update_nofollow(const char* dos_path) noexcept;

// Renames a file within its directory, replacing a file already under the
// target name in one step (the host's rename), so a reader sees either the
// old file or the new one, never neither.  A target found under another case
// or by its alias is replaced under its host name; a new target gets the name
// as given.  False when the source is no regular file, when the two names
// are in different directories, or when the target is a directory or any
// other entry but a regular file or a symbolic link (a link is replaced
// itself, what it points to is left alone), and when the target is another
// name of the source's file (a hard link, or the file a source link points
// to), where the host would keep both names or leave a link to itself.
// Renaming a name to itself is true and changes nothing.
bool rename_file(const char* from, const char* to) noexcept;
// True when both names reach the same existing regular file (same device and
// inode), however they are spelt: case, 8.3 alias, a hard link, a symbolic
// link to it.  False when either is missing or no regular file.
bool same_file(const char* a, const char* b) noexcept;

// The current directory in DOS form with its drive, "C:\TMP\CK1", "C:\" at the
// root.  Writes at most cap-1 characters and the NUL; false and "" when it does
// not fit or the current directory cannot be had.
bool current_directory(char* out, size_t cap) noexcept;

// Attribute bits of a listed entry and of a search's attribute mask.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrDirectory = 0x10;

// The DOS disk transfer area of a search.
struct TransferArea {
  uint8_t bytes[43];
};
static_assert(sizeof(TransferArea) == 43);

inline constexpr std::size_t kAreaAttribute = 21;
inline constexpr std::size_t kAreaTime = 22;  // 16-bit little endian
inline constexpr std::size_t kAreaDate = 24;  // 16-bit little endian
inline constexpr std::size_t kAreaSize = 26;  // 32-bit little endian
inline constexpr std::size_t kAreaName = 30;  // NUL-terminated 8.3 name, 13 bytes

// Find First: the first entry matching the pattern ("C:\DIR\*.TXT") whose
// attributes the mask admits (0: regular files only, no hidden names).  False
// when nothing matches or the directory does not exist.  The size field holds
// at most 0xFFFFFFFF: a file of 4 GiB or more shows that largest 32-bit size,
// as the most a DOS program can be told; its true size is kept in the area's
// reserved bytes for decode_found.
bool find_first(const char* dos_pattern, uint16_t attribute_mask, TransferArea& area) noexcept;
// Find Next on a search begun by find_first in the same area; false at the end.
bool find_next(TransferArea& area) noexcept;

// One listed entry, read out of a transfer area.
struct FoundEntry {
  char name[13];  // 8.3 name, NUL-terminated
  uint8_t attribute;
  uint16_t date;       // DOS date word
  uint16_t time;       // DOS time word
  uint32_t size;       // the area's 32-bit size, 0xFFFFFFFF from 4 GiB on
  uint64_t host_size;  // the file's full size on the host
};
// The fields of the entry an area holds.  host_size is the full size when
// find_first or find_next filled the area (also after the search has ended);
// for an area filled some other way it is the 32-bit size.
FoundEntry decode_found(const TransferArea& area) noexcept;

// Owner of an open handle; closes it on destruction.
class File {
 public:
  File() noexcept = default;
  explicit File(int handle) noexcept : handle_(handle) {}
  ~File();
  File(File&& other) noexcept : handle_(other.release()) {}
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static File open(const char* dos_path, Access access) noexcept { return File(open_file(dos_path, access)); }
  static File create(const char* dos_path) noexcept { return File(create_file(dos_path)); }
  static File create_mode(const char* dos_path, unsigned host_mode) noexcept {
    return File(create_file_mode(dos_path, host_mode));
  }
  static File create_new(const char* dos_path, unsigned host_mode) noexcept {
    return File(create_new_file(dos_path, host_mode));
  }
  static File open_update_nofollow(const char* dos_path) noexcept { return File(dos::open_update_nofollow(dos_path)); }

  // The free functions above on this file's handle; a closed File fails them.
  int32_t read(void* buffer, uint32_t count) noexcept { return read_file(handle_, buffer, count); }
  int32_t write(const void* buffer, uint32_t count) noexcept { return write_file(handle_, buffer, count); }
  int32_t seek(int32_t offset, int whence) noexcept { return seek_file(handle_, offset, whence); }
  int64_t seek64(int64_t offset, int whence) noexcept { return seek_file64(handle_, offset, whence); }
  int32_t length() const noexcept { return file_length(handle_); }
  int64_t length64() const noexcept { return file_length64(handle_); }
  bool flush() noexcept { return flush_file(handle_); }
  bool restrict_to_owner() noexcept { return dos::restrict_to_owner(handle_); }

  bool is_open() const noexcept { return handle_ >= 0; }
  explicit operator bool() const noexcept { return is_open(); }
  int handle() const noexcept { return handle_; }

  // Gives up ownership without closing.
  int release() noexcept {
    const int handle = handle_;
    handle_ = -1;
    return handle;
  }
  // Closes now and tells whether the close succeeded.
  bool close() noexcept { return close_file(release()); }

 private:
  int handle_ = -1;
};

}  // namespace dos

namespace dos {

// Opens a regular file by its host path, for files the platform itself
// locates (those shipped beside the program); read-only, a handle or -1.
int open_host_file(const char* host_path) noexcept;

// Puts a descriptor the host opened on a regular file into a free handle,
// which then owns it: the handle, or -1 with the descriptor closed when no
// handle is free.  Host paths taken as given (the command line's) reach the
// DOS file calls this way.
int adopt_host_descriptor(int fd) noexcept;
// The host descriptor behind an open handle, -1 for any other number.
int host_descriptor(int handle) noexcept;

// Random bits from the system's random source, for names of temporary files
// that no other user can guess; false when the source gives none.
bool random_bits(uint64_t& bits) noexcept;

}  // namespace dos
