#!/usr/bin/env python3
"""Runs check_includes.py on small trees made for each case: the check passes a
tree that keeps the direction and fails each kind of offending include."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_includes.py")

# Files every tree has: one header per folder, each including only what it may.
BASE = {
    "text/text.h": "",
    "regex/regex_object.h": '#include "text/text.h"\n',
    "web/url.h": '#include "text/text.h"\n',
    "ui/toolkit.h": '#include "text/text.h"\n',
    "resolve/mini_play.h": '#include "regex/regex_object.h"\n#include "web/url.h"\n',
    "notices/update_check.h": '#include "web/url.h"\n',
    "app/program.h": '#include "ui/toolkit.h"\n#include "resolve/mini_play.h"\n#include <vector>\n',
    "app/forms/forms.h": '#include "app/program.h"\n#include "ui/toolkit.h"\n',
    "tests/http/fixture_server.h": '#include "app/program.h"\n#include "text/text.h"\n',
}


def run_checker(extra):
    with tempfile.TemporaryDirectory() as root:
        for path, content in {**BASE, **extra}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(content)
        done = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckIncludesTest(unittest.TestCase):
    def test_tree_keeping_the_direction_passes(self):
        allowed = {
            "app/main_window.cpp": '#include "app/forms/forms.h"\n#include "notices/update_check.h"\n',
            "app/forms/form.cpp": '#include "app/program.h"\n#include "forms.h"\n',
            "web/url_test.cpp": '#include "tests/http/fixture_server.h"\n#include "web/url.h"\n',
            "web/url_benchmark.cpp": '#include "tests/http/fixture_server.h"\n',
            "text/codepage.cpp": '#include "cp936_tables.inc"\n#include "text/text.h"\n',
        }
        code, out = run_checker(allowed)
        self.assertEqual(out, "")
        self.assertEqual(code, 0)

    def test_each_offending_include_fails(self):
        cases = [
            ("up", "resolve/mini_play.cpp", '#include "app/program.h"\n', "resolve/ includes app/ (up)"),
            ("up from the bottom", "text/text.cpp", '// a\n#include "ui/toolkit.h"\n', "text/ includes ui/ (up)"),
            ("sideways", "notices/usage.cpp", '#include "resolve/mini_play.h"\n', "notices/ includes resolve/"),
            ("sideways below", "ui/toolkit.cpp", '#  include "web/url.h"\n', "ui/ includes web/ (sideways)"),
            ("forms count as app", "resolve/x.cpp", '#include "app/forms/forms.h"\n', "resolve/ includes app/"),
            ("relative path up", "regex/x.cpp", '#include "../ui/toolkit.h"\n', "regex/ includes ui/"),
            ("production includes tests", "app/support.h", '#include "tests/http/fixture_server.h"\n',
             "production code includes tests/"),
            ("a test header is production", "web/url_test.h", '#include "tests/http/fixture_server.h"\n',
             "production code includes tests/"),
            ("test files keep the direction too", "web/url_test.cpp", '#include "app/program.h"\n',
             "web/ includes app/ (up)"),
            ("outside the tree", "app/x.cpp", '#include "../../secret.h"\n', "reaches outside the tree"),
        ]
        for what, path, content, message in cases:
            with self.subTest(what):
                code, out = run_checker({path: content})
                self.assertEqual(code, 1)
                lines = out.splitlines()
                self.assertEqual(len(lines), 1, out)
                self.assertTrue(lines[0].startswith(path + ":"), out)
                self.assertIn(message, lines[0])

    def test_line_numbers_name_the_include(self):
        code, out = run_checker({"web/cookies.cpp": '#include "web/url.h"\n\n#include "ui/toolkit.h"\n'})
        self.assertEqual(code, 1)
        self.assertTrue(out.startswith('web/cookies.cpp:3: #include "ui/toolkit.h"'), out)


if __name__ == "__main__":
    unittest.main()
