#!/usr/bin/env python3
"""Fails when an include in src/ breaks the layer order.

The layers, lowest first: platform (the substitute PC and DOS services), state
(the run's shared records), screen, ui and help, the subsystems (config, files,
crypt, stats), then the two programs: app (the full screen) and cli (the
command line). A file may include its own folder and any folder of a lower
layer; folders of one layer stay apart, so no subsystem reaches into a sibling
and neither program into the other. Files directly in src/ (the entry point)
stand above every layer.
The screen-free engines, which the full screen and the command line share, may
include only platform, state and other engines.
platform/ keeps an order of its own, by the same rules: pc (the substitute PC's
screen, keys and clock) and dos (DOS file services) at the bottom, host (the
host's files, outputs and processes) above dos, and terminal (the real screen
and keyboard) on top. Every offending line is listed.
"""
import fnmatch
import pathlib
import re
import sys

LAYERS = {
    "platform": 0,
    "state": 1,
    "screen": 2,
    "ui": 3,
    "help": 3,
    "config": 4,
    "files": 4,
    "crypt": 4,
    "stats": 4,
    "app": 5,
    "cli": 5,
}
# Files with no screen of their own, as paths below src/ (patterns).
ENGINES = [
    "crypt/cipher*",
    "crypt/block_kernels*",
    "crypt/key_pads*",
    "crypt/key_schedule.h",
    "crypt/keystream_table.h",
    "crypt/file_transform*",
    "crypt/chunk_*",
    "crypt/decrypt_check*",
    "files/wipe_engine*",
    "stats/byte_*",
]
ENGINE_MAY_INCLUDE = {"platform", "state"}
# The folders of platform/, lowest first.
PLATFORM_LAYERS = {
    "pc": 0,
    "dos": 0,
    "host": 1,
    "terminal": 2,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([a-z_]+)/[^"]+)"')


def is_engine(relative: str) -> bool:
    return any(fnmatch.fnmatch(relative, pattern) for pattern in ENGINES)


def order_offence(order: dict, folder: str, target: str, where: str):
    """Why an include from folder to target breaks one order, or None."""
    if target not in order:
        return f"includes unknown folder '{where}{target}'"
    if target == folder:
        return None
    if order[target] > order[folder]:
        return f"{where}{folder} includes {where}{target}, a higher layer"
    if order[target] == order[folder]:
        return f"{where}{folder} includes its sibling {where}{target}"
    return None


def platform_folder(path: str):
    """The folder below platform/ of a path in platform/, or None."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "platform" else None


def offence_of(relative: str, folder: str, included: str, target: str):
    """Why one include is refused, or None."""
    if target not in LAYERS:
        return f"includes unknown folder '{target}'"
    if target == folder == "platform":
        return order_offence(PLATFORM_LAYERS, platform_folder(relative), platform_folder(included) or "", "platform/")
    if target == folder:
        if is_engine(relative) and not is_engine(included):
            return "an engine includes a file with a screen of its own"
        return None
    if LAYERS[target] > LAYERS[folder]:
        return f"{folder} includes {target}, a higher layer"
    if LAYERS[target] == LAYERS[folder]:
        return f"{folder} includes its sibling {target}"
    if is_engine(relative) and target not in ENGINE_MAY_INCLUDE:
        return f"an engine includes {target}"
    return None


def check(src: pathlib.Path) -> list:
    offences = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(src).as_posix()
        if "/" not in relative:
            continue
        folder = relative.split("/")[0]
        if folder not in LAYERS:
            offences.append(f"{path}: folder '{folder}' has no place in the layer order")
            continue
        if folder == "platform" and platform_folder(relative) not in PLATFORM_LAYERS:
            offences.append(f"{path}: it has no place in platform's order")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            why = offence_of(relative, folder, match.group(1), match.group(2))
            if why:
                offences.append(f"{path}:{number}: {why}: {line.strip()}")
    return offences


def main() -> int:
    offences = check(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src"))
    for offence in offences:
        print(offence)
    print(f"layer check: {len(offences)} include(s) out of the layer order")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
