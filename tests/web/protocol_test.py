#!/usr/bin/python3
"""The page's protocol written on both sides agrees: every constant and key code of
web/desktop.js is the C++ side's (vcl/web/page.h, vcl/keyboard.h, printed by
veltora-page-protocol), the colours web/page.css and desktop.js's panel pictures write
themselves are the game's look (vcl/show/look.h), and every call of page.h has its function
in vcl/page_library.js, with as many arguments, which calls a method of desktop.js's Desktop
with as many; and the focus ring page.css draws is vcl/show/focus_ring.h's."""
import argparse
import re
import subprocess
import sys
import unittest

ARGS = None


def read(path):
    with open(path, encoding='utf-8') as f:
        return f.read()


def js_number(text):
    """A desktop.js constant's value: a number, or a shift of two."""
    text = text.strip()
    shift = re.fullmatch(r'(\w+)\s*<<\s*(\w+)', text)
    if shift:
        return int(shift.group(1), 0) << int(shift.group(2), 0)
    return int(text, 0)


def arity(params):
    return len([p for p in params.split(',') if p.strip()])


class Protocol(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cpp = subprocess.run([ARGS.dump], check=True, capture_output=True,
                                 text=True).stdout.splitlines()
        cls.desktop = read(ARGS.desktop)
        cls.library = read(ARGS.library)
        cls.header = read(ARGS.header)
        cls.css = read(ARGS.css)

    def test_every_constant_of_the_page_is_the_programs(self):
        statics = {m.group(1): m.group(2) for m in
                   re.finditer(r'^\s*static\s+([A-Z_]+)\s*=\s*([^;{]+);', self.desktop, re.M)}
        for line in self.cpp:
            kind, name, value = line.split(' ', 2)
            if kind != 'const':
                continue
            with self.subTest(name=name):
                self.assertIn(name, statics, 'desktop.js has no Desktop.' + name)
                self.assertEqual(js_number(statics[name]), int(value))

    def test_every_key_the_page_names_has_the_programs_code(self):
        table = re.search(r'static\s+KEY_CODES\s*=\s*\{(.*?)\};', self.desktop, re.S)
        self.assertIsNotNone(table, 'desktop.js has no Desktop.KEY_CODES')
        codes = {m.group(1): int(m.group(2), 0) for m in
                 re.finditer(r"(\w+|' ')\s*:\s*(0x[0-9A-Fa-f]+|\d+)", table.group(1))}
        expected = {}
        for line in self.cpp:
            kind, rest = line.split(' ', 1)
            if kind == 'key':
                name, code = rest.rsplit(' ', 1)
                expected[name] = int(code)
            elif kind == 'letters':
                first, last = (int(v) for v in rest.split())
                # Letters are their upper-case character codes on the page.
                self.assertEqual((first, last), (ord('A'), ord('Z')))
                self.assertIn('toUpperCase().charCodeAt(0)', self.desktop)
        self.assertEqual(codes, expected)

    def test_the_pages_own_colours_are_the_games_look(self):
        colours = dict(line.lower().split(' ')[1:] for line in self.cpp
                       if line.startswith('colour '))
        css = self.css.lower()

        def rule(selector):
            found = re.search(r'(?:^|\n)' + re.escape(selector) + r'\s*\{([^}]*)\}', css)
            self.assertIsNotNone(found, 'page.css has no rule ' + selector)
            return found.group(1)

        bevel = re.search(r'box-shadow:\s*inset -1px -1px #(\w+),\s*inset 1px 1px #(\w+)',
                          rule('.panel'))
        self.assertIsNotNone(bevel, "the panels' bevel in page.css")
        self.assertEqual(bevel.groups(), (colours['bevelshadow'], colours['bevellight']))
        # The same bevel where a panel's picture draws its children (desktop.js).
        for name in ('light', 'shadow'):
            drawn = re.search(r"static\s+BEVEL_" + name.upper() + r"\s*=\s*'#(\w+)'", self.desktop)
            self.assertIsNotNone(drawn, 'desktop.js has no PanelPicture.BEVEL_' + name.upper())
            self.assertEqual(drawn.group(1).lower(), colours['bevel' + name])
        self.assertIn('background: #' + colours['buttonface'], rule('.window'))
        self.assertIn('background: #' + colours['highlight'], rule('.window.front > .title-bar'))
        # The focus ring as every backend draws it: an outline of its width, colour and line,
        # whose outer edge is `inset` pixels inside the button's.
        rgb, width, inset, line = next(line.lower().split(' ')[1:] for line in self.cpp
                                       if line.startswith('ring '))
        ring = rule('.button:focus')
        self.assertIn(f'outline: {width}px {line} #{rgb}', ring)
        self.assertIn(f'outline-offset: -{int(inset) + int(width)}px', ring)

    def test_every_call_reaches_the_desktop_with_its_arguments(self):
        declared = {m.group(1): arity(m.group(2).replace('void', '')) for m in
                    re.finditer(r'\b(veltora_page_\w+)\s*\(([^)]*)\)\s*;', self.header)}
        self.assertTrue(declared, 'no calls found in page.h')
        bodies = {m.group(1): (arity(m.group(2)), m.group(3)) for m in
                  re.finditer(r'\b(veltora_page_\w+)\s*:\s*function\s*\(([^)]*)\)\s*\{(.*?)\n  \},',
                              self.library, re.S)}
        self.assertEqual(sorted(bodies), sorted(declared))
        methods = {m.group(1): arity(m.group(2)) for m in
                   re.finditer(r'^  (?:static\s+)?([a-zA-Z]\w*)\(([^)]*)\)\s*\{', self.desktop, re.M)}
        for name, count in declared.items():
            with self.subTest(call=name):
                self.assertEqual(bodies[name][0], count, 'arguments in page_library.js')
                call = re.search(r"Module\['page'\]\.(\w+)\(", bodies[name][1])
                self.assertIsNotNone(call, name + ' calls no method of the page')
                self.assertIn(call.group(1), methods, 'desktop.js has no ' + call.group(1))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument('--dump', required=True)
    parser.add_argument('--desktop', required=True)
    parser.add_argument('--library', required=True)
    parser.add_argument('--header', required=True)
    parser.add_argument('--css', required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == '__main__':
    main()
