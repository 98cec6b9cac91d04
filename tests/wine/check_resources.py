#!/usr/bin/env python3
"""Compiles the resource script with the toolchain's resource compiler and
reads the binary resources back: the two dialog templates control by
control, the string table in both languages, the window icon's images,
the manifest and the version block.

    check_resources.py --windres WINDRES --script tessivane.rc --work DIR"""

import argparse
import os
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# Window, dialog and control styles (public Win32 values).
WS_POPUP, WS_CHILD, WS_VISIBLE = 0x80000000, 0x40000000, 0x10000000
WS_CAPTION, WS_BORDER, WS_SYSMENU = 0x00C00000, 0x00800000, 0x00080000
WS_GROUP, WS_TABSTOP = 0x00020000, 0x00010000
DS_SETFONT, DS_MODALFRAME = 0x40, 0x80
BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_GROUPBOX = 0x0, 0x3, 0x7
ES_LEFT, ES_AUTOHSCROLL = 0x0, 0x80
SS_LEFT = 0x0
TBS_AUTOTICKS = 0x1
UDS_ALIGNRIGHT, UDS_AUTOBUDDY = 0x4, 0x10

RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 6, 14, 16, 24
LANG_JAPANESE, LANG_ENGLISH_US = 0x0411, 0x0409

BUTTON, EDIT, STATIC = 0x80, 0x81, 0x82
CHILD = WS_CHILD | WS_VISIBLE
PUSH = CHILD | WS_TABSTOP | BS_PUSHBUTTON
GROUP_BOX = CHILD | WS_GROUP | BS_GROUPBOX
DIALOG_STYLE = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT
FONT = (9, "ＭＳ Ｐゴシック")

DIALOGS = {
    "ABOUT": {
        "style": DIALOG_STYLE, "rect": (18, 20, 170, 88), "caption": "Tessivane Vol.1の設定",
        "controls": [
            (1, BUTTON, PUSH, (123, 6, 43, 14), "OK"),
            (2, BUTTON, PUSH, (123, 23, 43, 14), "ｷｬﾝｾﾙ"),
            (-1, BUTTON, GROUP_BOX, (4, 3, 114, 30), "大きさ(&S)"),
            (104, "msctls_trackbar32", CHILD | WS_TABSTOP | TBS_AUTOTICKS, (20, 12, 80, 17), ""),
            (-1, BUTTON, GROUP_BOX, (4, 35, 114, 40), "画面消去(&C)"),
            (102, BUTTON, CHILD | WS_TABSTOP | BS_AUTOCHECKBOX, (9, 46, 101, 9), "一定時間ごとに画面消去する"),
            (103, EDIT, CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, (44, 58, 31, 12), ""),
            (105, "msctls_updown32", CHILD | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, (68, 59, 6, 9), ""),
            (-1, STATIC, CHILD | WS_GROUP | SS_LEFT, (77, 61, 36, 8), "秒 (1～120)"),
            (-1, STATIC, CHILD | SS_LEFT, (103, 15, 12, 8), "大"),
            (-1, STATIC, CHILD | SS_LEFT, (9, 15, 15, 8), "小"),
        ],
    },
    "PASDIALOG": {
        "style": DIALOG_STYLE, "rect": (49, 42, 141, 41), "caption": "Tessivane Vol.1",
        "controls": [
            (-1, STATIC, CHILD | WS_GROUP | SS_LEFT, (8, 8, 131, 8), "ﾊﾟｽﾜｰﾄﾞ機能には対応していません．"),
            (1, BUTTON, PUSH, (50, 21, 40, 14), "OK"),
        ],
    },
}

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)


def align(offset, size=4):
    return (offset + size - 1) // size * size


def read_sz_or_ord(data, offset):
    """A string of UTF-16 code units up to a 0, or 0xFFFF and an ordinal."""
    first = struct.unpack_from("<H", data, offset)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def read_resources(data):
    """(type, name) -> {language: data}."""
    resources = {}
    offset = 0
    while offset < len(data):
        size, header_size = struct.unpack_from("<II", data, offset)
        kind, at = read_sz_or_ord(data, offset + 8)
        name, at = read_sz_or_ord(data, at)
        at = align(at)
        _, _, language, _, _ = struct.unpack_from("<IHHII", data, at)
        body = data[offset + header_size:offset + header_size + size]
        if size:
            resources.setdefault((kind, name), {})[language] = body
        offset = align(offset + header_size + size)
    return resources


def parse_dialog(body):
    style, ex_style, count, x, y, cx, cy = struct.unpack_from("<IIHhhhh", body, 0)
    menu, at = read_sz_or_ord(body, 18)
    window_class, at = read_sz_or_ord(body, at)
    caption, at = read_sz_or_ord(body, at)
    font = None
    if style & DS_SETFONT:
        points = struct.unpack_from("<H", body, at)[0]
        face, at = read_sz_or_ord(body, at + 2)
        font = (points, face)
    controls = []
    for _ in range(count):
        at = align(at)
        c_style, c_ex_style, c_x, c_y, c_cx, c_cy, c_id = struct.unpack_from("<IIhhhhH", body, at)
        c_class, at = read_sz_or_ord(body, at + 18)
        c_text, at = read_sz_or_ord(body, at)
        extra = struct.unpack_from("<H", body, at)[0]
        at += 2 + extra
        controls.append({"id": c_id - 0x10000 if c_id >= 0x8000 else c_id, "class": c_class,
                         "style": c_style, "ex_style": c_ex_style, "rect": (c_x, c_y, c_cx, c_cy),
                         "text": c_text})
    return {"style": style, "ex_style": ex_style, "rect": (x, y, cx, cy), "menu": menu,
            "class": window_class, "caption": caption, "font": font, "controls": controls}


def only(resources, key):
    """The one language's data of a resource that has one, else None."""
    languages = resources.get(key, {})
    return next(iter(languages.values())) if len(languages) == 1 else None


def check_dialog(resources, name, expected):
    body = resources.get((RT_DIALOG, name), {}).get(LANG_JAPANESE)
    check(body is not None, "dialog template %s is there in Japanese" % name)
    if body is None:
        return
    check(struct.unpack_from("<H", body, 2)[0] != 0xFFFF, "%s: a standard template, not an extended one" % name)
    dialog = parse_dialog(body)
    check(dialog["style"] == expected["style"], "%s: style %#x (found %#x)" % (name, expected["style"], dialog["style"]))
    check(dialog["ex_style"] == 0, "%s: extended style 0" % name)
    check(dialog["rect"] == expected["rect"], "%s: position and size %s (found %s)" % (name, expected["rect"], dialog["rect"]))
    check(dialog["menu"] == "" and dialog["class"] == "", "%s: no menu, the default dialog class" % name)
    check(dialog["caption"] == expected["caption"], "%s: caption %r (found %r)" % (name, expected["caption"], dialog["caption"]))
    check(dialog["font"] == FONT, "%s: font %s (found %s)" % (name, FONT, dialog["font"]))
    check(len(dialog["controls"]) == len(expected["controls"]),
          "%s: %d controls (found %d)" % (name, len(expected["controls"]), len(dialog["controls"])))
    for number, (control, want) in enumerate(zip(dialog["controls"], expected["controls"]), 1):
        want_id, want_class, want_style, want_rect, want_text = want
        found_class = control["class"]
        same_class = (found_class.lower() == want_class.lower() if isinstance(want_class, str)
                      else found_class == want_class)
        check(control["id"] == want_id and same_class and control["style"] == want_style
              and control["ex_style"] == 0 and control["rect"] == want_rect and control["text"] == want_text,
              "%s control %d: id %d, class %s, style %#x, %s, %r (found %d, %s, %#x, %s, %r)"
              % (name, number, want_id, want_class, want_style, want_rect, want_text, control["id"],
                 found_class, control["style"], control["rect"], control["text"]))
    texts = [dialog["caption"]] + [c["text"] for c in dialog["controls"] if isinstance(c["text"], str)]
    try:
        for text in texts:
            text.encode("cp932")
        encodable = True
    except UnicodeEncodeError:
        encodable = False
    check(encodable, "%s: every text is a text of code page 932" % name)


def read_string_table(body):
    """The 16 strings of a string table block, each a count and UTF-16."""
    strings, at = [], 0
    for _ in range(16):
        count = struct.unpack_from("<H", body, at)[0]
        strings.append(body[at + 2:at + 2 + 2 * count].decode("utf-16-le"))
        at += 2 + 2 * count
    return strings


# String id, language, the text (None: any text that is not empty).
STRINGS = [
    (1, LANG_JAPANESE, "Tessivane Vol.1"),
    (1, LANG_ENGLISH_US, "Tessivane Vol.1"),
    (2, LANG_JAPANESE, "設定を保存できませんでした。"),
    (2, LANG_ENGLISH_US, "The settings could not be saved."),
]


def check_strings(resources):
    for string_id, language, want in STRINGS:
        # Strings n * 16 to n * 16 + 15 make block n + 1.
        body = resources.get((RT_STRING, string_id // 16 + 1), {}).get(language)
        found = read_string_table(body)[string_id % 16] if body is not None else None
        check(found == want, "string %d in language %#x: %r (found %r)" % (string_id, language, want, found))
        if language == LANG_JAPANESE and found:
            try:
                found.encode("cp932")
                encodable = True
            except UnicodeEncodeError:
                encodable = False
            check(encodable, "string %d in Japanese is a text of code page 932" % string_id)


def check_icon(resources):
    body = only(resources, (RT_GROUP_ICON, "WINDOWICON"))
    check(body is not None, "icon WindowIcon is there")
    if body is None:
        return
    _, kind, count = struct.unpack_from("<HHH", body, 0)
    sizes = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, image_id = struct.unpack_from("<BBBBHHIH", body, 6 + 14 * i)
        image = only(resources, (RT_ICON, image_id))
        header = struct.unpack_from("<IiiHH", image, 0) if image else None
        check(colours == 16 and bits == 4 and header is not None and header[4] == 4
              and header[1] == width and header[2] == 2 * height,
              "icon image %dx%d: 16 colours, 4 bits a pixel" % (width, height))
        sizes.append((width, height))
    check(kind == 1 and sorted(sizes) == [(16, 16), (32, 32)], "icon images 32x32 and 16x16 (found %s)" % sizes)


def check_manifest(resources):
    body = only(resources, (RT_MANIFEST, 1))
    check(body is not None, "application manifest is there")
    if body is None:
        return
    root = ElementTree.fromstring(body)
    aware = [e.text.strip() for e in root.iter() if e.tag.endswith("}dpiAware")]
    check(aware == ["true"], "the manifest declares the program DPI-aware")


def read_version_node(data, offset):
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    key, at = read_sz_or_ord(data, offset + 6)
    at = align(at)
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[at:at + value_size]
    at = align(at + value_size)
    children = []
    while at < offset + length:
        child, at = read_version_node(data, at)
        children.append(child)
    return {"key": key, "kind": kind, "value": value, "children": children}, align(offset + length)


def check_version(resources):
    body = only(resources, (RT_VERSION, 1))
    check(body is not None, "version block is there")
    if body is None:
        return
    root, _ = read_version_node(body, 0)
    fixed = struct.unpack_from("<13I", root["value"], 0)
    check(root["key"] == "VS_VERSION_INFO" and fixed[0] == 0xFEEF04BD, "version block: fixed file information")
    check((fixed[2], fixed[3]) == (0x00010014, 0), "file version 1.20.0.0")
    tables = {}
    translation = None
    for child in root["children"]:
        if child["key"] == "StringFileInfo":
            for table in child["children"]:
                tables[table["key"]] = {s["key"]: s["value"].decode("utf-16-le").rstrip("\0") for s in table["children"]}
        if child["key"] == "VarFileInfo":
            for var in child["children"]:
                if var["key"] == "Translation":
                    translation = struct.unpack_from("<HH", var["value"], 0)
    strings = tables.get("041103A4", {})
    check(list(tables) == ["041103A4"], "one strings block, 041103A4 (found %s)" % list(tables))
    check(strings.get("ProductName") == "Tessivane Vol.1", "product name Tessivane Vol.1")
    check(strings.get("FileVersion") == "1.20", "file version text 1.20")
    check(translation == (0x0411, 932), "translation 0x411, code page 932 (found %s)" % (translation,))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windres", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    output = os.path.join(args.work, "tessivane.res")
    subprocess.run([args.windres, "-I", os.path.dirname(os.path.abspath(args.script)), "-O", "res",
                    args.script, output], check=True)
    with open(output, "rb") as f:
        resources = read_resources(f.read())
    for name, expected in DIALOGS.items():
        check_dialog(resources, name, expected)
    check_strings(resources)
    check_icon(resources)
    check_manifest(resources)
    check_version(resources)
    print("%d failed" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
