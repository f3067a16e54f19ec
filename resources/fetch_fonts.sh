#!/usr/bin/env bash
# Refreshes resources/fonts: Inter and JetBrains Mono from Debian's font packages, Michroma from its npm
# package (WOFF2 only, converted to TTF), each with its licence notice. Builds use the committed files.
set -euo pipefail
cd "$(dirname "$0")/fonts"

inter=/usr/share/fonts/opentype/inter
mono=/usr/share/fonts/truetype/jetbrains-mono
for f in Regular Medium SemiBold Bold; do
    cp "$inter/Inter-$f.otf" .
done
for f in Regular Bold; do
    cp "$mono/JetBrainsMono-$f.ttf" .
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm install --silent --no-audit --no-fund --no-save @fontsource/michroma > /dev/null)
package="$work/node_modules/@fontsource/michroma"
cp "$package/files/michroma-latin-400-normal.woff2" "$work/Michroma-Regular.woff2"
woff2_decompress "$work/Michroma-Regular.woff2"
# Its Windows metrics are taller than its hhea (and typo) metrics, and JUCE 7 sizes fonts by the Windows
# metrics on Windows (GDI) but by hhea elsewhere: the same height would draw it a fifth smaller on Windows.
/usr/bin/python3 - "$work/Michroma-Regular.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
font["OS/2"].usWinAscent = font["hhea"].ascent
font["OS/2"].usWinDescent = -font["hhea"].descent
font.save(sys.argv[1])
PY
cp "$work/Michroma-Regular.ttf" .
cp "$package/LICENSE" Michroma-OFL.txt

# The Debian packages carry the licence in their copyright files; the notice that ships with the fonts
# is the copyright line the font files hold, followed by the licence text.
ofl_text() { sed -n '/^SIL OPEN FONT LICENSE Version 1.1/,$p' Michroma-OFL.txt; }
{ echo "Copyright (c) 2016 The Inter Project Authors (https://github.com/rsms/inter)"; echo;
  echo "This Font Software is licensed under the SIL Open Font License, Version 1.1."; echo; ofl_text; } > Inter-OFL.txt
{ echo "Copyright 2020 The JetBrains Mono Project Authors (https://github.com/JetBrains/JetBrainsMono)"; echo;
  echo "This Font Software is licensed under the SIL Open Font License, Version 1.1."; echo; ofl_text; } > JetBrainsMono-OFL.txt
