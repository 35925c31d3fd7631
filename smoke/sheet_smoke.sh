#!/usr/bin/env bash
# Label sheets from the real binary on the real disk: a set imported from CSV
# printed onto letter-30, read back with poppler's tools (pages, embedded
# fonts, where the first and last cell's text lands), and failed prints that
# leave no file and leave the set as it was.
set -euo pipefail
bin="$1"
for tool in pdfinfo pdffonts pdftotext; do
  command -v "$tool" >/dev/null || { echo "sheet smoke: $tool missing (poppler-utils)" >&2; exit 1; }
done
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "sheet smoke: $*" >&2; exit 1; }

{
  printf 'First Name,Last Name,Street,City,State,ZIP\r\n'
  printf 'José,Núñez,Calle Mayor 1,Madrid,MD,28013\r\n'
  for n in $(seq 2 31); do printf 'Ann,Lee%d,9 Elm Rd,York,NY,10001\r\n' "$n"; done
} > people.csv
"$bin" import people.csv >/dev/null || fail "import exited $?"
before="$(cat DECK.* | md5sum)"

said="$("$bin" print --sheet letter-30 -o labels.pdf 2>&1)" || fail "print exited $?: $said"
[ "$said" = "31 labels on 2 pages: labels.pdf" ] || fail "print said: $said"
pdfinfo labels.pdf | grep -Eq '^Pages: +2$' || fail "not 2 pages"
pdfinfo labels.pdf | grep -Eq '^Page size: +612 x 792 pts' || fail "not a Letter page"
fonts="$(pdffonts labels.pdf | tail -n +3)"
[ -n "$fonts" ] || fail "no fonts"
echo "$fonts" | awk '$(NF-4) != "yes" { bad = 1 } END { exit bad }' || fail "a font not embedded: $fonts"

# Cell 1 starts 3/16 in and 1/2 in from the corner, its text 3 mm further in
# and its three lines (8.66 pt, 3.56 mm a line) in the middle of the 1-inch
# cell, from 20.07 mm down; the 31st label is the first of page 2.
pdftotext -bbox labels.pdf boxes.html
first="$(grep -m1 '<word' boxes.html)"
[[ "$first" == *'>JOSÉ</word>'* ]] || fail "first word: $first"
awk -v line="$first" 'BEGIN {
  match(line, /xMin="[0-9.]+"/); x = substr(line, RSTART + 6, RLENGTH - 7) * 25.4 / 72
  match(line, /yMin="[0-9.]+"/); y = substr(line, RSTART + 6, RLENGTH - 7) * 25.4 / 72
  exit !(x > 7.76 - 0.5 && x < 7.76 + 0.5 && y > 20.07 - 0.5 && y < 20.07 + 0.5) }' ||
  fail "first word not at 7.76, 20.07 mm: $first"
grep -q '>NÚÑEZ</word>' boxes.html || fail "the accented name is lost (Unicode's capitals: NÚÑEZ)"
page2="$(awk '/<page/ { p++ } p == 2 && /<word/ { print; exit }' boxes.html)"
[[ "$page2" == *'>ANN</word>'* ]] || fail "page 2 starts with: $page2"

# An alignment page is one page whatever the set holds: the 30 cells'
# numbers, no label.
said="$("$bin" print --sheet letter-30 --alignment-page -o align.pdf 2>&1)" ||
  fail "alignment page exited $?: $said"
[ "$said" = "alignment page of letter-30: align.pdf" ] || fail "alignment page said: $said"
pdfinfo align.pdf | grep -Eq '^Pages: +1$' || fail "the alignment page is not one page"
words="$(pdftotext align.pdf - | tr -s ' \n' '\n\n')"
echo "$words" | grep -qx 30 || fail "no cell 30 on the alignment page: $words"
! echo "$words" | grep -q 'ANN' || fail "labels on the alignment page: $words"
rm -f align.pdf

# A fontconfig that knows only another face of the family (the bold one) still
# gets the labels set in DejaVu Sans Mono's regular face, from its own file.
mkdir -p fc/fonts fc/cache
cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf fc/fonts/
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
  "$dir/fc/fonts" "$dir/fc/cache" > fc/fonts.conf
said="$(FONTCONFIG_FILE="$dir/fc/fonts.conf" "$bin" print --sheet letter-30 -o bold.pdf 2>&1)" ||
  fail "print with only the bold face known exited $?: $said"
fonts="$(pdffonts bold.pdf | tail -n +3 | awk '{ print $1 }' | sed 's/^[A-Z]*+//' | sort -u)"
[ "$fonts" = "DejaVuSansMono" ] || fail "with only the bold face known, the fonts are: $fonts"
rm -rf fc bold.pdf

# Nothing is left behind by a print that fails, and the set is never written.
mkdir folder
set +e
"$bin" print --sheet letter-30 -o folder 2>/dev/null; folder=$?
"$bin" print --sheet letter-30 -o nowhere/labels.pdf 2>/dev/null; nowhere=$?
"$bin" print --sheet letter-30 --categories 9 -o none.pdf 2>/dev/null; none=$?
"$bin" print --sheet letter-31 -o bad.pdf 2>/dev/null; bad=$?
# A print service that does not answer (nothing listens on port 1).
down_said="$(CUPS_SERVER=127.0.0.1:1 "$bin" print --sheet letter-30 --queue labels 2>&1)"; down=$?
set -e
[ "$down" -eq 1 ] || fail "a print service that is down exited $down: $down_said"
[[ "$down_said" == "maildeck: "*"127.0.0.1:1"* ]] || fail "a print service that is down: $down_said"
[ "$folder" -eq 1 ] || fail "-o a folder exited $folder"
[ "$nowhere" -eq 1 ] || fail "-o into a missing folder exited $nowhere"
[ "$none" -eq 1 ] || fail "no labels selected exited $none"
[ "$bad" -eq 2 ] || fail "an unknown sheet exited $bad"
[ -z "$(ls folder)" ] || fail "a file was left in the folder"
ls none.pdf* bad.pdf* labels.pdf.* 2>/dev/null && fail "a failed print left a file"
[ "$(cat DECK.* | md5sum)" = "$before" ] || fail "printing changed the set"
# A template file's names reach the terminal without their control characters.
mkdir -p hostile/libglabels-3.0/templates
printf '<Glabels-templates><Template brand="Evil\033[2J" part="\033[31m77" size="US-Letter">
<Label-rectangle id="0" width="2.625in" height="1in"><Layout nx="3" ny="10" x0="0.1875in"
y0="0.5in" dx="2.75in" dy="1in"/></Label-rectangle></Template></Glabels-templates>\n' \
  >hostile/libglabels-3.0/templates/evil-templates.xml
listed="$(XDG_DATA_DIRS="$dir/hostile" "$bin" sheets 77)" || fail "sheets exited $?"
echo "$listed" | grep -q 'evil?\[2j-?\[31m77' || fail "the hostile template is not listed: $listed"
[[ "$listed" != *$'\033'* ]] || fail "sheets wrote an escape character: $listed"

echo "sheet smoke: ok"
