#!/usr/bin/env python3
"""Fails when an include in src/ runs up the layer order.

The layers, lowest first: platform (the substitute PC and DOS services), state
(the run's shared records), screen, ui and help, the subsystem screens
(config, files, crypt, stats), app. A file may include its own folder and any
folder of a lower or the same layer; every offending line is listed.
"""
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
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    offences = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in LAYERS:
            offences.append(f"{path}: folder '{folder}' has no place in the layer order")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target not in LAYERS:
                offences.append(f"{path}:{number}: includes unknown folder '{target}': {line.strip()}")
            elif LAYERS[target] > LAYERS[folder]:
                offences.append(f"{path}:{number}: {folder} includes {target}, a higher layer: {line.strip()}")
    for offence in offences:
        print(offence)
    print(f"layer check: {len(offences)} include(s) running up the layers")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
