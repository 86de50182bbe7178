#!/usr/bin/python3
"""Cuts the desktop's fonts down to the characters the game can show, for the web page.

The characters are those of every quoted text in the given layouts ('...') and sources
("..."), the text of the given pages (.html), the digits and signs that numbers and dates are written with, and the space. Each
face is written as WOFF2 into the output folder, under the file name page.css asks for.

    subset_fonts.py OUTPUT_DIR SOURCE...
"""
import os
import re
import subprocess
import sys

# (source font, face index in a collection, file name on the page)
FACES = [
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, "dejavu-sans.woff2"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0, "dejavu-sans-bold.woff2"),
    ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0, "noto-sans-cjk-jp.woff2"),
    ("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0, "noto-sans-cjk-jp-bold.woff2"),
    ("/usr/share/fonts/truetype/klee/KleeOne-Regular.ttf", 0, "klee-one.woff2"),
    ("/usr/share/fonts/truetype/klee/KleeOne-SemiBold.ttf", 0, "klee-one-semibold.woff2"),
]

# IntToStr, FormatDateTime("mm/dd") and the clock: what numbers are written with.
NUMBER_CHARACTERS = "0123456789-/: "

LAYOUT_TEXT = re.compile(r"'((?:[^']|'')*)'")
SOURCE_TEXT = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
LINE_COMMENT = re.compile(r"(^|\s)//.*$", re.MULTILINE)
PAGE_MARKUP = re.compile(r"<[^>]*>")


def texts_of(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".dfm"):
        return [t.replace("''", "'") for t in LAYOUT_TEXT.findall(text)]
    if path.endswith(".html"):
        return [" ".join(PAGE_MARKUP.sub(" ", text).split())]
    # Comments quote texts too, and so would be counted: leave them out.
    return SOURCE_TEXT.findall(LINE_COMMENT.sub("", text))


def main():
    out_dir, sources = sys.argv[1], sys.argv[2:]
    characters = set(NUMBER_CHARACTERS)
    for path in sources:
        for text in texts_of(path):
            characters.update(text)
    characters = sorted(c for c in characters if c.isprintable())
    os.makedirs(out_dir, exist_ok=True)
    text_file = os.path.join(out_dir, "characters.txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write("".join(characters))
    for source, index, name in FACES:
        subprocess.run(
            ["pyftsubset", source, f"--font-number={index}", f"--text-file={text_file}",
             "--flavor=woff2", "--no-hinting", "--desubroutinize", "--drop-tables+=FFTM",
             f"--output-file={os.path.join(out_dir, name)}"],
            check=True)


if __name__ == "__main__":
    main()
