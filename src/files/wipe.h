#pragma once
// The listing's secure wipe: a Y/N confirmation, then a window that shows the
// nine overwrites of the file and its deletion.
#include <cstdint>

#include "platform/dos/dos_host.h"

// Asks first; 1 when the file was wiped, 0 when the user declined or the
// wipe failed (the file is then untouched, or reported as not wiped).
int16_t wipe_with_confirmation(const char* path);
// The same for a file known by its host name and identity (a listed entry),
// which `path` names on screen: a name that now reaches another file, or
// nothing, is a missing file.
int16_t wipe_with_confirmation(const char* path, const dos::HostFile& file);
// The "Wipe File" Y/N box: 1 for Y, 0 for N or Esc.
int16_t confirm_wipe();
// Overwrites the file nine times and deletes it, showing each step. 1 only
// when the file was really overwritten and deleted; 0 when it could not be
// opened for update (missing, read-only, a link or no regular file), when a
// write failed (the file is then kept) or when it could not be deleted.
int16_t wipe_file(const char* path);
int16_t wipe_file(const char* path, const dos::HostFile& file);
