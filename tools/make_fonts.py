#!/usr/bin/python3
"""Makes the two embedded fonts in fonts/ from packages of the npm registry.

- RobotoMono-Bold.otf: Roboto Mono, weight 700 (the application font).
- metrophobic.ttf: Metrophobic with the keypad and menu icons merged into the
  Private Use Area at U+E000..U+E031 (the menu font).

Both come from web fonts (woff); the icons from an open icon font. The results keep
TrueType outlines (Qt reads the file by its content, not its name). Run it again
after changing a version or an icon below; the build itself needs neither the
network nor fontTools, since the results are committed.

Needs: npm, and Debian's python3-fonttools and python3-brotli.
Usage: tools/make_fonts.py [output folder, default fonts/]
"""

import shutil
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

ROBOTO_MONO = "@fontsource/roboto-mono@5.3.0"
METROPHOBIC = "@fontsource/metrophobic@5.2.8"
ICON_FONT = "@mdi/font@7.4.47"

# Private-use code point -> icon name in the icon font's style sheet.
ICONS = {
    0xE000: "chevron-down",          # drop-down mark
    0xE001: "arrow-up",
    0xE002: "arrow-down",
    0xE003: "arrow-left",
    0xE004: "arrow-right",
    0xE005: "circle-small",          # spare
    0xE006: "arrow-u-left-top",      # back
    0xE007: "keyboard-return",       # enter
    0xE008: "rotate-left",           # turn anticlockwise
    0xE009: "rotate-right",          # turn clockwise
    0xE010: "plus",
    0xE011: "minus",
    0xE012: "close-circle-outline",  # ignore
    0xE013: "check",
    0xE014: "close",
    0xE015: "volume-off",            # silence
    0xE016: "lock-open-variant",
    0xE017: "lock",
    0xE020: "menu",
    0xE021: "lightbulb-on",          # light
    0xE022: "book-open-page-variant",  # page
    0xE030: "lifebuoy",              # man overboard
    0xE031: "alert",                 # attention
}


def npm_pack(package, workdir):
    """Downloads one package with the npm client and unpacks it; returns its folder."""
    out = subprocess.run(["npm", "pack", "--silent", package], cwd=workdir, check=True,
                         capture_output=True, text=True).stdout.strip().splitlines()[-1]
    target = workdir / package.split("@")[1].replace("/", "-")
    with tarfile.open(workdir / out) as archive:
        archive.extractall(target)
    return target / "package"


def icon_code_points(css_path):
    """Maps icon names to their code points, read from the icon font's style sheet."""
    points = {}
    lines = css_path.read_text(encoding="utf-8").splitlines()
    for i, line in enumerate(lines):
        if line.startswith(".mdi-") and line.rstrip().endswith("::before {"):
            name = line[len(".mdi-"):line.index("::before")]
            content = lines[i + 1].strip()
            if content.startswith('content: "\\'):
                points[name] = int(content[len('content: "\\'):].rstrip('";'), 16)
    return points


def merge_icons(font, icons, icon_points):
    """Copies the icon outlines into font's Private Use Area, scaled to its em."""
    icon_cmap = icons.getBestCmap()
    icon_glyphs = icons.getGlyphSet()
    scale = font["head"].unitsPerEm / icons["head"].unitsPerEm
    order = list(font.getGlyphOrder())
    glyf = font["glyf"]
    hmtx = font["hmtx"]
    for code, name in sorted(ICONS.items()):
        source = icon_cmap[icon_points[name]]
        pen = TTGlyphPen(None)
        icon_glyphs[source].draw(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
        glyph_name = "uni%04X" % code
        glyf[glyph_name] = pen.glyph()
        glyf[glyph_name].recalcBounds(glyf)
        advance = round(icons["hmtx"][source][0] * scale)
        hmtx[glyph_name] = (advance, glyf[glyph_name].xMin)
        order.append(glyph_name)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[code] = glyph_name
    font.setGlyphOrder(order)
    font["maxp"].numGlyphs = len(order)
    if "post" in font and font["post"].formatType == 2.0:
        font["post"].extraNames = []
        font["post"].mapping = {}


def as_sfnt(woff_path, out_path):
    font = TTFont(woff_path, recalcTimestamp=False)
    font.flavor = None
    font.save(out_path)


def main():
    here = Path(__file__).resolve().parent.parent
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else here / "fonts"
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        mono = npm_pack(ROBOTO_MONO, work)
        metro = npm_pack(METROPHOBIC, work)
        mdi = npm_pack(ICON_FONT, work)

        as_sfnt(mono / "files" / "roboto-mono-latin-700-normal.woff", out / "RobotoMono-Bold.otf")

        menu = TTFont(metro / "files" / "metrophobic-latin-400-normal.woff", recalcTimestamp=False)
        menu.flavor = None
        icons = TTFont(mdi / "fonts" / "materialdesignicons-webfont.ttf")
        merge_icons(menu, icons, icon_code_points(mdi / "css" / "materialdesignicons.css"))
        menu.save(out / "metrophobic.ttf")

        shutil.copy(mono / "LICENSE", out / "LICENSE-RobotoMono.txt")
        shutil.copy(metro / "LICENSE", out / "LICENSE-Metrophobic.txt")
        shutil.copy(mdi / "LICENSE", out / "LICENSE-icons.txt")
    print("fonts written to", out)


if __name__ == "__main__":
    main()
