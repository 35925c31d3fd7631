#!/usr/bin/env bash
# The batch commands of the real binary on the real disk: import from a file
# and from standard input, export to a file and to standard output, exit
# statuses, no file of a failed export left behind, and the name of a set
# refused at launch shown without its control characters.
set -euo pipefail
bin="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "batch smoke: $*" >&2; exit 1; }

printf 'First Name,Last Name,City\r\nJohn,Doe,Springfield\r\nZoë,Ångström,Genève\r\n' > people.csv
out="$("$bin" import people.csv)" || fail "import exited $?"
[[ "$out" == *"2 labels filed"* ]] || fail "import said: $out"
[ "$(stat -c %s DECK.PPU)" -eq 960 ] || fail "DECK.PPU is not 3 records"

printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Mary;;;\r\nEND:VCARD\r\n' | "$bin" import - >/dev/null ||
  fail "import from standard input failed"

"$bin" export -o list.csv 2>/dev/null || fail "export exited $?"
grep -q 'Ångström' list.csv || fail "export lost the UTF-8 name"
[ "$(grep -c '^address,' list.csv)" -eq 3 ] || fail "export does not hold 3 labels"
"$bin" export --format vcard | grep -q '^N:Roe;Mary;;;' || fail "vCard export to standard output"

# The set's own files, however they are named, are never written over.
before="$(cat DECK.PPU DECK.PND | md5sum)"
ln -s DECK.PPU labels.csv
for own in ./DECK.PPU "$dir/DECK.PND" labels.csv; do
  set +e
  "$bin" export -o "$own" 2>/dev/null; status=$?
  set -e
  [ "$status" -eq 2 ] || fail "export -o $own exited $status"
done
[ "$(cat DECK.PPU DECK.PND | md5sum)" = "$before" ] || fail "an export wrote over the set"
[ -L labels.csv ] || fail "the link to the label file was replaced"

# --set takes an existing set spelt in other letter case as that set.
mv DECK.PPU lower.PPU && mv DECK.PND lower.PND && mv DECK.RET lower.RET
[ "$("$bin" --set LOWER export 2>/dev/null | grep -c '^address,')" -eq 3 ] ||
  fail "--set LOWER did not export the set lower"
ls LOWER.* >/dev/null 2>&1 && fail "--set LOWER made a new set beside lower"

set +e
"$bin" --set "" 2>/dev/null; noname=$?
"$bin" import 2>/dev/null; usage=$?
"$bin" import missing.csv 2>/dev/null; missing=$?
"$bin" export --set nothere -o nothere.csv 2>/dev/null; noset=$?
set -e
[ "$noname" -eq 2 ] || fail "--set with an empty name exited $noname"
[ "$usage" -eq 2 ] || fail "a usage error exited $usage"
[ "$missing" -eq 1 ] || fail "a missing file exited $missing"
[ "$noset" -eq 1 ] || fail "a missing set exited $noset"
ls nothere.csv* >/dev/null 2>&1 && fail "a failed export left a file"

# The set named at launch is text from outside too: a refused one is named on
# leaving the screen without the control characters its name holds.
esc=$'\e]0;1\a'
: > "$esc.PPU"
ln -s "$esc.PPU" "$esc.PND"
said="$(TERM=xterm script -qec "stty cols 80 rows 25; '$bin' --set '$esc'" /dev/null </dev/null || true)"
[[ "$said" == *"are the same file"* ]] || fail "a linked set at launch said: $said"
[[ "$said" == *"$esc"* ]] && fail "the set's name reached the terminal with its control characters"
echo "batch smoke: ok"
