#!/usr/bin/env python3
"""Writes the keysym-to-Unicode table of the key layer as C++ source.

The rows come from the comments of X11/keysymdef.h (x11proto-dev): every keysym between 0x0100
and 0xFFFF whose comment names one Unicode character, either plainly ("U+0104") or in
parentheses (a legacy keysym whose character is only approximate), and whose code point fits in
16 bits. Keysyms 0x20 to 0xFF are their own code points and the 0x01xxxxxx keysyms carry theirs,
so the key layer converts both without the table; the function keys (0xFFxx) and the dead keys
(0xFExx) have no character.

usage: gen_keysymtab.py KEYSYMDEF_H OUT_CPP
"""
import re
import sys

ROW = re.compile(r'^#define\s+XK_\w+\s+0x([0-9a-fA-F]+)\s*/\*\s*\(?U\+([0-9A-Fa-f]{4,6})[\s)]')


def rows(text):
    table = {}
    for line in text.splitlines():
        m = ROW.match(line)
        if not m:
            continue
        sym, ucs = int(m.group(1), 16), int(m.group(2), 16)
        if sym < 0x100 or sym >= 0xFE00 or ucs > 0xFFFF:
            continue
        # Several names may share a keysym; the first one listed is the one in use.
        table.setdefault(sym, ucs)
    return sorted(table.items())


def main():
    src, out = sys.argv[1], sys.argv[2]
    with open(src, encoding='latin-1') as f:
        table = rows(f.read())
    with open(out, 'w') as f:
        f.write('// Generated from %s by tools/keysymtab/gen_keysymtab.py; do not edit.\n' % src)
        f.write('#include "keys.h"\n\n')
        f.write('const keysym_ucs_t keysymtab[] = {\n')
        for sym, ucs in table:
            f.write('    {0x%04x, 0x%04x},\n' % (sym, ucs))
        f.write('};\n')
        f.write('const int keysymtab_count = %d;\n' % len(table))


if __name__ == '__main__':
    main()
