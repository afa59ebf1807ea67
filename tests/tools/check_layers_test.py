#!/usr/bin/env python3
"""The layer check on small trees: what it lets through and what it refuses."""
import importlib.util
import pathlib
import sys
import tempfile
import unittest

TOOL = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_layers.py"
module_spec = importlib.util.spec_from_file_location("check_layers", TOOL)
check_layers = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(check_layers)


class LayerCheckTest(unittest.TestCase):
    def offences(self, files):
        with tempfile.TemporaryDirectory() as top:
            src = pathlib.Path(top)
            for name, include in files.items():
                path = src / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(f'#include "{include}"\n' if include else "")
            return check_layers.check(src)

    def test_cases(self):
        cases = [
            # (file, what it includes, refused?)
            ("app/program.cpp", "crypt/file_processor.h", False),
            ("crypt/file_processor.cpp", "screen/window.h", False),
            ("crypt/options_dialog.cpp", "state/method_names.h", False),
            ("crypt/file_transform.cpp", "crypt/cipher.h", False),
            ("crypt/file_transform.cpp", "platform/dos/dos_files.h", False),
            ("main.cpp", "cli/command_line.h", False),                # the entry point tops both programs
            ("cli/batch_commands.cpp", "crypt/file_transform.h", False),
            ("cli/batch_commands.cpp", "app/program.h", True),         # one program reaching into the other
            ("platform/dos/dos_files.cpp", "platform/dos/dos_names.h", False),
            ("screen/window.cpp", "ui/menu_bar.h", True),           # up the layers
            ("config/install_screens.cpp", "crypt/cipher.h", True),  # a sibling subsystem
            ("ui/menu_bar.cpp", "help/help_viewer.h", True),          # a sibling of one layer
            ("crypt/file_transform.cpp", "screen/window.h", True),    # an engine with a screen
            ("stats/byte_count.cpp", "ui/ask_box.h", True),
            ("files/wipe_engine.cpp", "help/help_viewer.h", True),
            ("crypt/cipher_block.cpp", "crypt/file_processor.h", True),  # an engine's screen neighbour
            ("gadgets/thing.cpp", None, True),                        # a folder of no layer
            # platform/'s own order: pc and dos at the bottom, host, then terminal
            ("platform/host/stream_files.h", "platform/dos/dos_files.h", False),
            ("platform/terminal/host_terminal.h", "platform/host/secret_text.h", False),
            ("platform/terminal/terminal_backend.h", "platform/pc/backend.h", False),
            ("platform/dos/dos_files.cpp", "platform/host/stream_files.h", True),   # up
            ("platform/host/host_files.cpp", "platform/terminal/utf8.h", True),    # up
            ("platform/pc/pc.cpp", "platform/terminal/terminal_backend.h", True),  # up
            ("platform/pc/pc.cpp", "platform/dos/dos_files.h", True),              # siblings
            ("platform/dos/dos_files.cpp", "platform/pc/pc.h", True),
            ("platform/gadgets/thing.cpp", None, True),               # a folder of no place in platform
            ("platform/thing.cpp", None, True),
        ]
        for name, include, refused in cases:
            with self.subTest(name=name, include=include):
                self.assertEqual(bool(self.offences({name: include})), refused)

    def test_every_offence_is_listed(self):
        found = self.offences({"screen/a.cpp": "app/b.h", "stats/byte_x.cpp": "screen/c.h"})
        self.assertEqual(len(found), 2)


if __name__ == "__main__":
    sys.exit(unittest.main())
