#!/usr/bin/env bash
# Smoke tests of the real program in an 80x25 tmux pane.
#   bash smoke/tty_smoke.sh build/maildeck
# Each case starts the program on a private tmux server in a fresh folder,
# polls the pane for what should appear (with deadlines, never fixed waits) and
# prints one line. The cases run side by side, each in a shell of its own with
# its own sessions, folder and bells, so the run takes about as long as its
# longest case instead of fifteen title waits one after another. Exits
# non-zero when any case fails.
set -u

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 path/to/maildeck" >&2
  exit 2
fi
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: terminal smoke tests skipped"
  exit 0
fi

# The whole run is bounded, whatever hangs.
if [ -z "${MAILDECK_SMOKE_BOUNDED:-}" ]; then
  MAILDECK_SMOKE_BOUNDED=1 exec timeout -k 5 100 bash "$0" "$@"
fi

bin=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/maildeck-smoke.XXXXXX")
server="maildeck-smoke-$$"
conf="$work/tmux.conf"
cat >"$conf" <<EOF
set -g default-terminal tmux-256color
set -g remain-on-exit on
set -g escape-time 0
set -g exit-empty off
EOF

tm() { timeout 5 tmux -L "$server" -f "$conf" "$@"; }
cleanup() {
  local socket
  socket=$(timeout 5 tmux -L "$server" display -p '#{socket_path}' 2>/dev/null)
  timeout 5 tmux -L "$server" kill-server >/dev/null 2>&1
  # tmux can leave its socket file behind.
  [ -n "$socket" ] && rm -f "$socket"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 124' TERM INT

current=""
why=""
fail() { why="$*"; return 1; }

# start NAME DIR [COLS ROWS]: the program in DIR, in a detached session NAME
# (80x25 unless told otherwise), with the arguments in $args. A shell around it
# notes its exit status: tmux's own pane_dead_status is not reliable (it can
# miss the child's exit for seconds). $before runs in that shell first (a trap,
# an environment). What the program writes is kept in $work/NAME.out, where
# its bells are counted: tmux's own bell alerts merge bells that reach it close
# together, so a hook on them can count two bells as one.
before=":"
args=""
start() {
  current=$1
  mkdir -p "$2"
  : >"$work/$1.out"
  rm -f "$work/$1.status"
  # shellcheck disable=SC2016,SC2086  # expanded by the inner shell; $args split
  tm new-session -d -s "$1" -x "${3:-80}" -y "${4:-25}" -e LANG=C.UTF-8 -c "$2" \
    sh -c "$before"'; s=$1; shift; "$0" "$@"; echo $? >"$s"' "$bin" "$work/$1.status" $args &&
    tm pipe-pane -t "$1" "cat >> $work/$1.out"
}
# start_noting_errors NAME DIR: as start, with what the program writes to its
# standard error kept in $work/NAME.err. A pane that dies at once can lose the
# last bytes written to it, so the shell stays a moment after the program.
start_noting_errors() {
  current=$1
  mkdir -p "$2"
  rm -f "$work/$1.status" "$work/$1.err"
  # shellcheck disable=SC2016  # expanded by the inner shell
  tm new-session -d -s "$1" -x 80 -y 25 -e LANG=C.UTF-8 -c "$2" \
    sh -c "$before"'; "$0" 2>"$1.err"; echo $? >"$1.status"; sleep 0.5' "$bin" "$work/$1"
}
screen() { tm capture-pane -p -t "$1"; }
pane() { tm display -p -t "$1" "$2"; }

# wait_for NAME TEXT [SECONDS]: until the pane shows TEXT.
wait_for() {
  local end=$((SECONDS + ${3:-10}))
  while [ $SECONDS -le $end ]; do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "did not see \"$2\""
}

# wait_gone NAME TEXT [SECONDS]: until the pane no longer shows TEXT.
wait_gone() {
  local end=$((SECONDS + ${3:-10}))
  while [ $SECONDS -le $end ]; do
    screen "$1" | grep -qF -- "$2" || return 0
    sleep 0.05
  done
  fail "\"$2\" stayed on screen"
}

# wait_dead NAME [SECONDS]: until the program has ended.
wait_dead() {
  local end=$((SECONDS + ${2:-8}))
  while [ $SECONDS -le $end ]; do
    [ -s "$work/$1.status" ] && [ "$(pane "$1" '#{pane_dead}')" = 1 ] && return 0
    sleep 0.02
  done
  fail "the program did not end"
}
exit_status() { cat "$work/$1.status"; }

# The program's process id (a child of the shell that runs it).
program_pid() {
  local sh_pid
  sh_pid=$(pane "$1" '#{pane_pid}')
  pgrep -P "$sh_pid" 2>/dev/null || cat "/proc/$sh_pid/task/$sh_pid/children" 2>/dev/null
}

# running PID: the process exists and has not ended.
running() { ps -o stat= -p "$1" 2>/dev/null | grep -q '^[^Z]'; }

# The front menu item drawn as the highlight bar (grey background, SGR 47).
highlighted() { tm capture-pane -p -e -t "$1" | grep -o $'47m [1-7]' | head -1 | cut -c5; }

# press NAME KEY EXPECTED: KEY moves the highlight bar to item EXPECTED.
press() {
  tm send-keys -t "$1" "$2"
  local end=$((SECONDS + 8))
  while [ $SECONDS -le $end ]; do
    [ "$(highlighted "$1")" = "$3" ] && return 0
    sleep 0.02
  done
  fail "after $2 the highlight is on item $(highlighted "$1"), not $3"
}

# wait_bells COUNT: until the program of the current case has rung COUNT bells.
wait_bells() {
  local end=$((SECONDS + 8)) n=0
  while [ $SECONDS -le $end ]; do
    n=$(tr -cd '\007' <"$work/$current.out" | wc -c)
    [ "$n" -ge "$1" ] && break
    sleep 0.05
  done
  [ "$n" -eq "$1" ] || fail "$n bells rang, not $1"
}

# ended_well NAME STATUS: ended with STATUS and gave the terminal back: the
# alternate screen left and the keypad mode reset (both stay set when a
# program dies without restoring), nothing left on the screen.
ended_well() {
  wait_dead "$1" || return 1
  local status alt keypad
  status=$(exit_status "$1")
  alt=$(pane "$1" '#{alternate_on}')
  keypad=$(pane "$1" '#{keypad_flag}')
  [ "$status" = "$2" ] || fail "exit status $status, not $2" || return 1
  [ "$alt" = 0 ] || fail "the terminal was left on the alternate screen" || return 1
  [ "$keypad" = 0 ] || fail "the terminal was left in keypad mode" || return 1
  # Only tmux's own notice of the dead pane may remain.
  if screen "$1" | grep -v '^Pane is dead' | grep -q '[^[:space:]]'; then
    fail "the screen was not left clear: $(screen "$1" | grep -v '^Pane is dead' | grep -m1 .)"
    return 1
  fi
}

front_menu() {
  wait_for "$1" "CURRENT FILE: DECK" || return 1
  wait_for "$1" " 3  REVIEW, EDIT OR PRINT" || return 1
  [ "$(highlighted "$1")" = 3 ] || fail "the front menu came up without item 3 highlighted"
}

size_of() { stat -c %s "$1" 2>/dev/null || echo missing; }

case_first_start() {
  local s=first dir="$work/deck"
  start $s "$dir" || return 1
  wait_for $s "MAILDECK MAILING LIST MANAGER" || return 1
  screen $s | grep -qF "╔╦╦╦╦" || fail "the title lattice is not drawn in box glyphs" || return 1
  front_menu $s || return 1
  [ "$(size_of "$dir/DECK.PPU")" = 320 ] || fail "DECK.PPU is $(size_of "$dir/DECK.PPU") bytes" || return 1
  [ "$(size_of "$dir/DECK.PND")" = 16 ] || fail "DECK.PND is $(size_of "$dir/DECK.PND") bytes" || return 1
  [ "$(size_of "$dir/DECK.RET")" = 0 ] || fail "DECK.RET is $(size_of "$dir/DECK.RET") bytes" || return 1
  press $s Down 4 && press $s Up 3 && press $s Up 2 && press $s Up 1 && press $s Up 7 &&
    press $s Down 1 && press $s End 7 && press $s Home 1 || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0
}

case_second_start() {
  local s=second dir="$work/deck"
  [ -f "$dir/DECK.PPU" ] || fail "no file set left by the first start" || return 1
  mkdir -p "$work/$s.kept" && cp "$dir/DECK.PPU" "$dir/DECK.PND" "$work/$s.kept/"
  start $s "$dir" || return 1
  front_menu $s || return 1
  press $s End 7 || return 1
  tm send-keys -t $s Enter
  ended_well $s 0 || return 1
  cmp -s "$dir/DECK.PPU" "$work/$s.kept/DECK.PPU" || fail "the label file changed" || return 1
  cmp -s "$dir/DECK.PND" "$work/$s.kept/DECK.PND" || fail "the index file changed"
}

case_keys() {
  local s=keys
  start $s "$work/keys" || return 1
  front_menu $s || return 1
  # Ctrl+C is an ordinary key: the menu flashes ERROR with the two-bell error
  # tone, and the program goes on.
  tm send-keys -t $s C-c
  wait_for $s "ERROR" || return 1
  wait_gone $s "ERROR" || return 1
  wait_bells 2 || return 1
  [ "$(pane $s '#{pane_dead}')" = 0 ] || fail "Ctrl+C ended the program" || return 1
  # Shift+F3 and Alt+Left are extended keys of their own, not F3 or Left, and
  # not nothing: each flashes.
  local n=2 key
  for key in S-F3 M-Left; do
    tm send-keys -t $s $key
    wait_for $s "ERROR" || return 1
    wait_gone $s "ERROR" || return 1
    n=$((n + 2))
    wait_bells $n || return 1
  done
  [ "$(highlighted $s)" = 3 ] || fail "a key with Alt moved the highlight" || return 1
  # A lone Esc quits at once.
  tm send-keys -t $s Escape
  wait_dead $s 1 || return 1
  ended_well $s 0
}

# A storm of keys the front menu refuses, pasted all at once, then Esc: the
# keys with more behind them are refused in silence, so Esc still quits at
# once (at a tone and a flash a key, it would wait for hours).
case_key_storm() {
  local s=storm
  start $s "$work/storm" || return 1
  front_menu $s || return 1
  head -c 30000 /dev/zero | tr '\0' 8 >"$work/$s.keys"
  tm load-buffer -b $s "$work/$s.keys" && tm paste-buffer -d -b $s -t $s || return 1
  tm send-keys -t $s Escape
  wait_dead $s 5 || return 1
  ended_well $s 0
}

case_sigterm() {
  local s=term dir="$work/term"
  start $s "$dir" || return 1
  front_menu $s || return 1
  local pid
  pid=$(program_pid $s)
  [ -n "$pid" ] || fail "no program process found" || return 1
  kill -TERM "$pid"
  wait_dead $s 2 || return 1
  local status alt keypad
  status=$(exit_status $s)
  alt=$(pane $s '#{alternate_on}')
  keypad=$(pane $s '#{keypad_flag}')
  [ "$status" = 143 ] || fail "exit status $status, not 143" || return 1
  [ "$alt" = 0 ] || fail "the terminal was left on the alternate screen" || return 1
  [ "$keypad" = 0 ] || fail "the terminal was left in keypad mode" || return 1
  [ "$(size_of "$dir/DECK.PPU")" = 320 ] || fail "DECK.PPU is $(size_of "$dir/DECK.PPU") bytes"
}

case_small_window() {
  local s=small
  start $s "$work/small" || return 1
  front_menu $s || return 1
  tm resize-window -t $s -x 60 -y 20
  wait_for $s "at least 80 columns by 25 rows" || return 1
  if screen $s | grep -qF "CURRENT FILE"; then
    fail "the menu is still drawn in a 60x20 window"
    return 1
  fi
  # A key typed meanwhile is refused: it would act on a screen nobody sees.
  tm send-keys -t $s Down
  sleep 0.3
  tm resize-window -t $s -x 80 -y 25
  wait_for $s "CURRENT FILE: DECK" || return 1
  wait_gone $s "at least 80 columns" || return 1
  [ "$(highlighted $s)" = 3 ] || fail "the Down typed in the small window moved the menu" || return 1
  tm send-keys -t $s Down
  local end=$((SECONDS + 8))
  while [ $SECONDS -le $end ] && [ "$(highlighted $s)" != 4 ]; do sleep 0.02; done
  [ "$(highlighted $s)" = 4 ] || fail "the Down typed at 80x25 was lost" || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0
}

# A window too small from the start, grown while the program is not reading
# keys (during the title wait): the menu still comes up without a key typed.
case_grown_during_title() {
  local s=grown
  start $s "$work/grown" 60 20 || return 1
  wait_for $s "at least 80 columns by 25 rows" || return 1
  tm resize-window -t $s -x 80 -y 25
  wait_for $s "CURRENT FILE: DECK" || return 1
  wait_gone $s "at least 80 columns" || return 1
  [ "$(highlighted $s)" = 3 ] || fail "the front menu came up without item 3 highlighted" || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0
}

case_change_file() {
  local s=change dir="$work/change"
  mkdir -p "$dir/DECK.PPU"
  start $s "$dir" || return 1
  wait_for $s "ERROR  Invalid file name or path not found" || return 1
  tm send-keys -t $s -l x
  wait_for $s "Current file is DECK" || return 1
  wait_for $s "Press Esc to quit" || return 1
  tm send-keys -t $s -l clients
  tm send-keys -t $s Enter
  wait_for $s "CURRENT FILE: CLIENTS" || return 1
  [ "$(size_of "$dir/CLIENTS.PPU")" = 320 ] || fail "CLIENTS.PPU is $(size_of "$dir/CLIENTS.PPU") bytes" || return 1
  [ -d "$dir/DECK.PPU" ] || fail "the folder DECK.PPU is gone" || return 1
  tm send-keys -t $s -l 6
  wait_for $s "Current file is CLIENTS" || return 1
  screen $s | head -1 | grep -q "^CLIENTS       DECK" || fail "the listing shows: $(screen $s | head -1)" || return 1
  tm send-keys -t $s Escape
  wait_for $s "CURRENT FILE: CLIENTS" || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0
}

# Esc typed while the title shows, then another key 300 ms later: Esc quits
# (the two are not read together as Alt with the key).
case_esc_during_title() {
  local s=esctitle
  start $s "$work/esctitle" || return 1
  wait_for $s "MAILDECK MAILING LIST MANAGER" || return 1
  tm send-keys -t $s Escape
  sleep 0.3
  tm send-keys -t $s -l x
  ended_well $s 0
}

# The terminal goes away under the program (the session killed) while a field
# is being edited: the program ends, with the files as they were. Once with
# the hang-up signal, once with it ignored (nohup), when only the closed
# terminal tells.
case_terminal_gone() {
  local s=$1 dir="$work/$1" pid
  start $s "$dir" || return 1
  front_menu $s || return 1
  mkdir -p "$work/$s.kept" && cp "$dir/DECK.PPU" "$dir/DECK.PND" "$work/$s.kept/"
  tm send-keys -t $s -l 2
  wait_for $s "First Name" || return 1
  tm send-keys -t $s -l JOHN
  wait_for $s "JOHN" || return 1
  pid=$(program_pid $s)
  [ -n "$pid" ] || fail "no program process found" || return 1
  tm kill-session -t $s
  current=
  # Gone within about a second (50 looks 20 ms apart); a process that has
  # ended but not yet been reaped counts as gone.
  local i
  for i in $(seq 50); do running "$pid" || break; sleep 0.02; done
  if running "$pid"; then
    fail "the program is still running ($(ps -o stat=,pcpu= -p "$pid"))"
    kill -KILL "$pid"
    return 1
  fi
  if [ "$before" != ":" ]; then
    local end=$((SECONDS + 2))
    while [ $SECONDS -le $end ] && [ ! -s "$work/$s.status" ]; do sleep 0.02; done
    [ "$(exit_status $s)" = 129 ] || fail "exit status $(exit_status $s), not 129" || return 1
  fi
  cmp -s "$dir/DECK.PPU" "$work/$s.kept/DECK.PPU" || fail "the label file changed" || return 1
  cmp -s "$dir/DECK.PND" "$work/$s.kept/DECK.PND" || fail "the index file changed"
}
case_session_killed() { case_terminal_gone gone; }
case_session_killed_nohup() {
  before="trap '' HUP"
  case_terminal_gone gonenohup
  local ok=$?
  before=":"
  return $ok
}

# A terminal type that cannot place the cursor is refused in plain words.
case_dumb_terminal() {
  local s=dumb
  before="TERM=dumb; export TERM"
  # The message is read from the standard error kept in a file: a pane that
  # dies at once can lose the last bytes written to it on a busy machine.
  start_noting_errors $s "$work/dumb"
  before=":"
  wait_dead $s || return 1
  [ "$(exit_status $s)" = 1 ] || fail "exit status $(exit_status $s), not 1" || return 1
  grep -qF "MAILDECK: this type of terminal (TERM=dumb) cannot place the cursor" "$work/$s.err" ||
    fail "no message: $(head -c 200 "$work/$s.err")" || return 1
  [ ! -e "$work/dumb/DECK.PPU" ] || fail "a file set was opened on a terminal it cannot show"
}

# A label file set holding one free-style label, "Hello printer".
one_label_set() {
  mkdir -p "$1"
  { printf '%-12sDD' ''; head -c 306 /dev/zero
    printf '%-12sL ' SMOKE; printf '%-32s' 'Hello printer' '' '' '' ''; head -c 146 /dev/zero
  } >"$1/DECK.PPU"
  { printf '%-12s\0\0\001\0' ''; printf '%-12sL\0\002\0' SMOKE; } >"$1/DECK.PND"
}

case_printer_fault() {
  local s=printer dir="$work/printer"
  one_label_set "$dir"
  mkdir "$dir/LPT1"  # a folder where the printer should be
  start $s "$dir" || return 1
  front_menu $s || return 1
  tm send-keys -t $s -l 4
  wait_for $s "Select a PRINTING OPTION by number" || return 1
  tm send-keys -t $s -l 1
  wait_for $s "Press <Enter> to print the whole list" || return 1
  tm send-keys -t $s Enter
  wait_for $s "Printer fault: fix and hit a key. <Esc> to exit..." || return 1
  rmdir "$dir/LPT1"
  tm send-keys -t $s -l x
  wait_for $s "CURRENT FILE: DECK" || return 1
  { printf '%-32s\r\n' 'Hello printer' '' '' '' ''; printf '\r\n'; } >"$work/$s.expected"
  cmp -s "$dir/LPT1" "$work/$s.expected" || fail "LPT1 does not hold the label's six lines" || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0
}

# A crash: the handler gives the terminal back with bytes prepared at start-up
# and the program dies of the signal.
case_crash() {
  local s=crash pid
  before="ulimit -c 0"
  start $s "$work/crash"
  before=":"
  front_menu $s || return 1
  pid=$(program_pid $s)
  [ -n "$pid" ] || fail "no program process found" || return 1
  kill -SEGV "$pid"
  wait_dead $s 2 || return 1
  [ "$(exit_status $s)" = 139 ] || fail "exit status $(exit_status $s), not 139" || return 1
  [ "$(pane $s '#{alternate_on}')" = 0 ] || fail "the terminal was left on the alternate screen" || return 1
  [ "$(pane $s '#{keypad_flag}')" = 0 ] || fail "the terminal was left in keypad mode"
}

# The underline cursor shape (Ss with 4 under tmux-256color) reaches the
# terminal while a field is being edited, not only when the program ends.
case_underline_cursor() {
  local s=underline out="$work/underline.out"
  start $s "$work/underline" || return 1
  front_menu $s || return 1
  : >"$out"
  tm pipe-pane -t $s -O "cat >>'$out'"
  tm send-keys -t $s -l 2
  wait_for $s "First Name" || return 1
  local i
  for i in $(seq 100); do grep -qF $'\e[4 q' "$out" && break; sleep 0.02; done
  grep -qF $'\e[4 q' "$out" || fail "no underline cursor shape while a field is edited" || return 1
  [ "$(pane $s '#{pane_dead}')" = 0 ] || fail "the program ended" || return 1
  tm pipe-pane -t $s
  tm send-keys -t $s Escape
}

# Two programs on one folder: the second says the set is in use and leaves
# with status 1, writing nothing; the first goes on.
case_set_in_use() {
  local dir="$work/shared"
  start holder "$dir" || return 1
  front_menu holder || return 1
  mkdir -p "$work/holder.kept" && cp "$dir/DECK.PPU" "$dir/DECK.PND" "$dir/DECK.RET" "$work/holder.kept/"
  start_noting_errors intruder "$dir" || return 1
  wait_dead intruder || return 1
  [ "$(exit_status intruder)" = 1 ] || fail "exit status $(exit_status intruder), not 1" || return 1
  [ "$(cat "$work/intruder.err")" = "The label file set DECK is in use by another MAILDECK." ] ||
    fail "it said \"$(cat "$work/intruder.err")\"" || return 1
  [ "$(pane intruder '#{alternate_on}')" = 0 ] || fail "the terminal was left on the alternate screen" || return 1
  local f
  for f in DECK.PPU DECK.PND DECK.RET; do
    cmp -s "$dir/$f" "$work/holder.kept/$f" || fail "$f changed" || return 1
  done
  [ ! -e "$dir/DECK.RNI" ] || fail "a number file was written" || return 1
  tm kill-session -t intruder >/dev/null 2>&1
  current=holder
  [ "$(highlighted holder)" = 3 ] || fail "the first program lost its menu" || return 1
  tm send-keys -t holder -l 7
  ended_well holder 0
}

# --set names the set: one spelt in other letter case is that set, and item 6
# lists it with a UTF-8 name beside it shown in code page 437.
case_set_option() {
  local s=setopt dir="$work/setopt"
  one_label_set "$dir"
  mv "$dir/DECK.PPU" "$dir/lower.PPU" && mv "$dir/DECK.PND" "$dir/lower.PND"
  : >"$dir/Ärzte.PPU"
  args="--set LOWER"
  start $s "$dir" || return 1
  args=""
  wait_for $s "CURRENT FILE: lower" || return 1
  tm send-keys -t $s -l 6
  wait_for $s "Current file is lower" || return 1
  screen $s | head -1 | grep -qF "lower         Ärzte" || fail "the listing shows: $(screen $s | head -1)" || return 1
  tm send-keys -t $s Escape
  wait_for $s "CURRENT FILE: lower" || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0 || return 1
  [ ! -e "$dir/LOWER.PPU" ] || fail "a new set LOWER was made beside lower"
}

# The duplicates walk on a set holding two pairs: U shows the first pair side
# by side, B marks it as different people (kept in the state folder), 1 merges
# the second pair into its left label, and the walk ends on the review screen.
case_duplicates_walk() {
  local s=walk dir="$work/walk"
  mkdir -p "$dir"
  printf '%s\n' 'First Name,Last Name,Street,City,State,ZIP,Phone' \
    'Jon,Smith,12 Oak St,Springfield,IL,62701,' 'John,Smith,12 Oak Street,Springfield,IL,62701,' \
    'Mary,Jones,5 Elm Rd,Salem,OR,97301,' 'Mary,Jnoes,5 Elm Road,Salem,OR,97301,555-0100' \
    >"$dir/list.csv"
  (cd "$dir" && "$bin" import list.csv >/dev/null) || fail "the import failed" || return 1
  before="export XDG_STATE_HOME='$dir/state'"
  start $s "$dir" || return 1
  before=":"
  front_menu $s || return 1
  tm send-keys -t $s -l 3
  wait_for $s "Duplicates" || return 1
  tm send-keys -t $s -l U
  wait_for $s "Pair 1 of 2" || return 1
  screen $s | grep -qF "Record 2" || fail "no frame of record 2: $(screen $s | sed -n 2p)" || return 1
  screen $s | grep -qE "Jon Smith +.*Name.*John Smith" ||
    fail "the names are not side by side: $(screen $s | sed -n 4p)" || return 1
  tm send-keys -t $s -l B
  wait_for $s "Records 2 and 3 are different people" || return 1
  wait_for $s "Pair 1 of 1" || return 1
  grep -qx '2 3' "$dir"/state/maildeck/*.different 2>/dev/null ||
    fail "the pair is not in the state folder" || return 1
  tm send-keys -t $s -l 1
  wait_for $s "Record 5 merged into record 4 and deleted" || return 1
  wait_for $s "End of the pairs...strike a key" || return 1
  tm send-keys -t $s -l x
  wait_for $s "Label Number" || return 1
  tm send-keys -t $s Escape
  wait_for $s "CURRENT FILE: DECK" || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0 || return 1
  [ "$(dd if="$dir/DECK.PPU" bs=1 skip=$((4 * 320 + 13)) count=1 2>/dev/null)" = D ] ||
    fail "record 5 is not marked deleted" || return 1
  dd if="$dir/DECK.PPU" bs=1 skip=$((3 * 320 + 184)) count=8 2>/dev/null | grep -qx '555-0100' ||
    fail "record 4 did not take record 5's phone"
}

# The printer setup screen as a new user meets it: a settings file with a bad
# line, a 120-character folder typed with ~, a refused offset typed again in
# its own field; Enter keeps the good lines and the new values.
case_printer_setup() {
  local s=setup dir="$work/setup" home="$work/setup-home"
  mkdir -p "$home/cfg/maildeck" "$dir"
  printf 'output = pdf\ncolour = red\n' >"$home/cfg/maildeck/printer.conf"
  local folder="~/$(printf 'f%.0s' $(seq 1 118))"
  before="export HOME='$home' XDG_CONFIG_HOME='$home/cfg'"
  start $s "$dir" || return 1
  before=":"
  front_menu $s || return 1
  tm send-keys -t $s -l 4
  wait_for $s "Printer settings: line 2 not read" || return 1
  tm send-keys -t $s -l p
  wait_for $s "line 2: unknown setting colour" || return 1
  tm send-keys -t $s -l F
  wait_for $s "~ is your home folder" || return 1
  tm send-keys -t $s -l "$folder"
  tm send-keys -t $s Enter
  wait_gone $s "~ is your home folder" || return 1
  screen $s | grep -qF "${home:0:12}" || fail "the folder's start is not shown: $(screen $s | sed -n 9p)" || return 1
  tm send-keys -t $s -l A
  wait_for $s "Type to narrow the list" || return 1
  tm send-keys -t $s Enter
  tm send-keys -t $s -l x
  tm send-keys -t $s Enter
  wait_for $s "An offset is a number of millimetres" || return 1
  tm send-keys -t $s F4
  tm send-keys -t $s -l 2
  tm send-keys -t $s Enter
  tm send-keys -t $s Enter
  wait_gone $s "An offset is a number of millimetres" || return 1
  tm send-keys -t $s Enter
  wait_for $s "Select a PRINTING OPTION by number" || return 1
  local conf="$home/cfg/maildeck/printer.conf" want="$home/$(printf 'f%.0s' $(seq 1 118))"
  grep -qxF "pdf-folder = $want" "$conf" || fail "the folder was not kept whole: $(grep pdf-folder "$conf")" || return 1
  grep -qxF "output = pdf" "$conf" || fail "the good line went" || return 1
  grep -qxF "# not read: colour = red" "$conf" || fail "the bad line is not kept as a note" || return 1
  grep -qxF "one-across = letter-30 2 0" "$conf" || fail "the retyped offset: $(grep one-across "$conf")" || return 1
  tm send-keys -t $s Escape
  sleep 0.1
  front_menu $s || return 1
  tm send-keys -t $s -l 7
  ended_well $s 0
}

# run_case FUNCTION LABEL: one line, PASS or FAIL with why.
run_case() {
  local name=$1 label=$2
  why=""
  if "$name"; then
    echo "PASS  $label"
  else
    echo "FAIL  $label: ${why:-failed}"
  fi
  [ -n "$current" ] && tm kill-session -t "$current" >/dev/null 2>&1
  current=
}

# side_by_side FUNCTION LABEL [FUNCTION LABEL]...: those cases one after the
# other (the later ones may use what the earlier left), in the background,
# beside the other groups; their lines go to a file of the group's own.
groups=0
cases=0
side_by_side() {
  groups=$((groups + 1))
  cases=$((cases + $# / 2))
  local out="$work/lines.$(printf %02d $groups)"
  (
    while [ $# -gt 0 ]; do
      run_case "$1" "$2"
      shift 2
    done
  ) >"$out" &
}

# The server is started first, so that the cases do not race to start it.
tm start-server
side_by_side case_first_start "first start in an empty folder: title, menu, files, highlight keys, 7 quits" \
  case_second_start "second start on the same files: menu, files kept, Enter on item 7 quits"
side_by_side case_keys "Ctrl+C, Shift+F3, Alt+Left are keys (error flash, two bells), Esc quits at once"
side_by_side case_key_storm "30,000 refused keys pasted at the front menu, then Esc: Esc quits at once"
side_by_side case_sigterm "SIGTERM ends with status 143 and the terminal restored"
side_by_side case_small_window "a 60x20 window shows the size message and refuses keys; back at 80x25 the menu returns"
side_by_side case_grown_during_title "started in a 60x20 window grown to 80x25 during the title: the menu shows"
side_by_side case_change_file "a folder named DECK.PPU: the error, the name prompt, a new set opens; item 6 lists both"
side_by_side case_esc_during_title "Esc during the title, then a key 300 ms later: Esc quits"
side_by_side case_session_killed "the session killed while a field is edited: the program ends, files kept"
side_by_side case_session_killed_nohup "the same with hang-ups ignored: the closed terminal ends it (status 129)"
side_by_side case_underline_cursor "the underline cursor reaches the terminal while a field is edited"
side_by_side case_crash "SIGSEGV gives the terminal back and ends with status 139"
side_by_side case_dumb_terminal "TERM=dumb is refused with a message and status 1"
side_by_side case_printer_fault "LPT1 a folder: the printer-fault prompt; folder gone, a key prints the label once"
side_by_side case_set_in_use "a second program on the same folder is told the set is in use, exits 1, writes nothing"
side_by_side case_set_option "--set LOWER opens the set lower; item 6 lists a UTF-8 name readably"
side_by_side case_duplicates_walk "the duplicates walk: U shows a pair side by side, B remembers it, 1 merges the next, the walk ends on the review screen"
side_by_side case_printer_setup "printer setup: a bad line named and kept, a 120-character ~ folder kept whole, a refused offset typed again in its field"
wait

cat "$work"/lines.*
# A case whose shell died without its line counts as failed too.
passed=$(cat "$work"/lines.* | grep -c '^PASS')
failed=$((cases - passed))
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
