#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench/), runs every one of them, and prints a table
# of each figure beside the reference measured in the same run, with the ratio and the goal.
#
#   bench/run.sh [BUILD_DIR]
#
# Raw results (CSV, one file per benchmark) are kept in BUILD_DIR/bench-results/. Times are the
# median of several repetitions. Needs CMake, Ninja, a C++20 compiler, Google Benchmark and
# ncurses (libncurses-dev) for the terminal-output comparison.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
results=$build/bench-results

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRTAL_TESTS=OFF >/dev/null
cmake --build "$build" >/dev/null
mkdir -p "$results"

run() {  # run NAME [benchmark options...]
    local name=$1
    shift
    echo "running $name ..." >&2
    "$build/bench/$name" --benchmark_format=csv "$@" >"$results/$name.csv" 2>"$results/$name.log"
}

repeat=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
# Each figure and its references are repeated in a random order, so that what the other
# programs on the machine do falls on both sides alike.
interleaved=(--benchmark_repetitions=9 --benchmark_report_aggregates_only=true
    --benchmark_enable_random_interleaving=true)
run user_index_bench "${interleaved[@]}"
run selection_bench "${interleaved[@]}"
run terminal_output_bench "${repeat[@]}"
run startup_bench "${repeat[@]}"
run index_memory_bench
run batch_bench "${interleaved[@]}"
run user_file_follow_bench "${interleaved[@]}"
# Any other benchmark: run and keep its results, outside the table.
for exe in "$build"/bench/*_bench; do
    name=$(basename "$exe")
    case $name in
    user_index_bench | selection_bench | terminal_output_bench | startup_bench | index_memory_bench | batch_bench | user_file_follow_bench) ;;
    *) run "$name" "${repeat[@]}" ;;
    esac
done

# value FILE BENCHMARK COLUMN: one column of one row of a CSV result ("" when absent).
value() {
    awk -F, -v want="$2" -v col="$3" '
        NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); if (h == col) c = i }; next }
        { name = $1; gsub(/"/, "", name); if (name == want && c) { print $c; exit } }
    ' "$results/$1.csv"
}

# Real time in milliseconds, whatever unit the benchmark reported.
ms() {  # ms FILE BENCHMARK [COLUMN]: real_time, or another time column
    local t unit
    t=$(value "$1" "$2" "${3:-real_time}")
    unit=$(value "$1" "$2" time_unit)
    awk -v t="$t" -v u="$unit" 'BEGIN {
        f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "s") ? 1e3 : 1
        printf "%.3f", t * f }'
}

row() {  # row WHAT FIGURE REFERENCE RATIO GOAL VERDICT
    printf '| %s | %s | %s | %s | %s | %s |\n' "$@"
}

verdict() {  # verdict RATIO LIMIT: "met" when RATIO <= LIMIT
    awk -v r="$1" -v l="$2" 'BEGIN { print (r == "n/a") ? "n/a" : (r + 0 <= l + 0) ? "met" : "NOT met" }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }

echo
echo "| Benchmark | mirtal | reference | ratio | goal | |"
echo "|---|---|---|---|---|---|"
# beside WHAT FILE BENCHMARK REFERENCE REFERENCE_NAME N GOAL: one figure beside one reference.
beside() {
    local a b r
    a=$(ms "$2" "$3/${6}_median")
    b=$(ms "$2" "$4/${6}_median")
    r=$(ratio "$a" "$b")
    row "$1, $6 records" "$a ms" "$b ms ($5)" "$r" "<= $7" "$(verdict "$r" "$7")"
}
for n in 100000 1000000 5000000; do
    beside "Start-up: user_index_load" user_index_bench BM_UserIndexLoad BM_SequentialRead \
        "sequential read" $n 1.5
done

# walk WHAT BENCHMARK N GOAL: a walk beside the sequential read of the same file (the goal's
# reference) and the loop of one pread per record.
walk() {
    local s=selection_bench a b p r goal=- met=-
    a=$(ms $s "$2/${3}_median")
    b=$(ms $s "BM_SequentialRead/${3}_median")
    p=$(ms $s "BM_PreadLoop/${3}_median")
    r=$(ratio "$a" "$b")
    if [ -n "$4" ]; then
        goal="<= $4"
        met=$(verdict "$r" "$4")
    fi
    row "$1, $3 records" "$a ms" "$b ms sequential read / $p ms one pread a record" \
        "$r / $(ratio "$a" "$p")" "$goal" "$met"
}
for n in 100000 1000000; do
    walk 'Level selection' BM_LevelSelection $n 1.5
    walk 'Name search `SMITH` (typical)' BM_NameSearch_typical $n 2
    walk 'Name search `.\{,9\}.\{,9\}.*C\{0,\}BC` (worst known)' BM_NameSearch_worst $n 2
    walk 'Name search `B*B\{0,\}[^B]\{,9\}$` (worst known, anchored at the end)' \
        BM_NameSearch_worst_anchored $n 2
    walk 'Name search `0,1,2,3,4,5,6,7,8,9,#,$,%` (13 expressions, none matches)' \
        BM_NameSearch_thirteen $n 2
    walk 'Protocol statistics (the count)' BM_ProtocolStats $n ""
done
for n in 100000 1000000; do
    beside "Listing" selection_bench BM_Listing BM_CWriter "C writer of the same bytes" $n 1.5
done

# The reports run on several threads: the wall-clock time, with the processor time of every
# thread beside it.
batch() { echo "BM_Batch$1/1000000/process_time/real_time_median"; }
batch_row() {  # batch_row WHAT NAME GOAL
    local a r
    a=$(ms batch_bench "$(batch "$2")")
    r=$(ratio "$a" "$b")
    row "$1" "$a ms ($(ms batch_bench "$(batch "$2")" cpu_time) ms CPU)" \
        "$b ms (sequential read)" "$r" "${3:--}" "$([ -n "${3:-}" ] && verdict "$r" "${3#<= }" || echo -)"
}
b=$(ms batch_bench "$(batch SequentialRead)")
batch_row "Command line: --list --format=csv, 1000000 records to /dev/null" CsvExport "<= 4"
batch_row "Command line: --list --format=json, 1000000 records to /dev/null" JsonExport
batch_row "Command line: --count --name=SMITH, 1000000 records" CountName "<= 1.5"
batch_row "Command line: --count --name='SMITH,^J.*S\$', 1000000 records" CountNames
batch_row "Command line: --stats=protocols, 1000000 records" StatsProtocols

# Following a changing user file: the check before each command when nothing changed, a command
# with it beside the same command without it, and an append beside reading the new bytes once.
f=user_file_follow_bench
us() {  # us BENCHMARK: real time in microseconds, to a tenth
    local t unit
    t=$(value $f "$1" real_time)
    unit=$(value $f "$1" time_unit)
    awk -v t="$t" -v u="$unit" 'BEGIN {
        f = (u == "ns") ? 1e-3 : (u == "ms") ? 1e3 : (u == "s") ? 1e6 : 1
        printf "%.1f", t * f }'
}
follow_row() {  # follow_row WHAT FIGURE REFERENCE REFERENCE_NAME GOAL
    local a b r
    a=$(us "$2")
    b=$(us "$3")
    r=$(ratio "$a" "$b")
    row "$1" "$a us" "$b us ($4)" "$r" "<= $5" "$(verdict "$r" "$5")"
}
follow_row "User file check before a command, nothing changed" BM_CheckNoChange/1000000_median \
    BM_FstatAndStat/1000000_median "one fstat and one stat" 1.5
follow_row "All and Esc from the main menu, nothing changed, 1000000 records" \
    BM_AllAsCommandNoChange/1000000_median BM_AllWithoutCheck/1000000_median \
    "the same without the check" 1.1
follow_row "1000 records appended to 1000000 indexed: the check that adds them" \
    BM_Append1000/1000000/manual_time_median BM_Read1000Records/1000000/manual_time_median \
    "reading their 400,000 bytes once" 4
a=$(ms $f BM_Append1000/1000000/manual_time_median)
b=$(ms $f BM_IndexAnew/1000000/manual_time_median)
row "1000 records appended to 1000000 indexed, beside indexing the file anew" "$a ms" "$b ms (user_index_load)" \
    "$(ratio "$a" "$b")" "-" "-"

t=terminal_output_bench
# Each colour mode against ncurses told the same colours, given only the cells that changed.
for mode in 16 0 256; do
    case $mode in
    16) what="16 colours" ;;
    0) what="16 colours, C locale (line-drawing set)" ;;
    256) what="PC colours as 256-colour indexes" ;;
    esac
    ours=BM_OurRenderer/$mode/manual_time_median
    curses=BM_Ncurses/$mode/manual_time_median
    frames=$(value $t "$ours" frames)
    a=$(value $t "$ours" bytes_per_session)
    b=$(value $t "$curses" bytes_per_session)
    r=$(ratio "$a" "$b")
    row "Terminal output, $what: bytes for $(printf %.0f "$frames") frames" "$(printf %.0f "$a")" \
        "$(printf %.0f "$b") (ncurses, changed cells)" "$r" "< 1" "$(verdict "$r" 0.9999)"
    a=$(value $t "$ours" us_per_frame)
    b=$(value $t "$curses" us_per_frame)
    r=$(ratio "$a" "$b")
    row "Terminal output, $what: time per frame" "$(printf %.1f "$a") us" \
        "$(printf %.1f "$b") us (ncurses, changed cells)" "$r" "<= 1" "$(verdict "$r" 1)"
done
a=$(value $t BM_OurRenderer/24/manual_time_median bytes_per_session)
b=$(value $t BM_OurRenderer/256/manual_time_median bytes_per_session)
row "Terminal output, PC colours as 24-bit: bytes" "$(printf %.0f "$a")" \
    "$(printf %.0f "$b") (ours, 256-colour indexes)" "$(ratio "$a" "$b")" "-" "-"

m=index_memory_bench
base=$(value $m "BM_PeakResident/10/iterations:5/manual_time" peak_rss_kib)
big=$(value $m "BM_PeakResident/1000000/iterations:5/manual_time" peak_rss_kib)
per=$(awk -v a="$big" -v b="$base" 'BEGIN { if (a == "" || b == "") print "n/a"; else printf "%.2f", (a - b) * 1024 / (1000000 - 10) }')
row "Index memory, 1000000 records (peak resident)" "$(printf %.0f "$big") KiB" \
    "$(printf %.0f "$base") KiB (10 records)" "$per bytes/record" "<= 8" "$(verdict "$per" 8)"

v=file_view_bench
a=$(ms $v "BM_ViewerEnd/1/iterations:3/manual_time_median")
b=$(ms $v "BM_WcLines/iterations:3/manual_time_median")
r=$(ratio "$a" "$b")
row "File View: open and End, 1 GiB of empty lines" "$a ms" "$b ms (wc -l)" "$r" "<= 2" \
    "$(verdict "$r" 2)"
big=$(value $v "BM_ViewerEnd/1/iterations:3/manual_time_median" peak_rss_kib)
base=$(value $v "BM_ViewerEnd/0/iterations:3/manual_time_median" peak_rss_kib)
row "File View: peak resident, 1 GiB of empty lines" "$(printf %.0f "$big") KiB" \
    "$(printf %.0f "$base") KiB (a one-line file)" "$(ratio "$big" "$base")" "<= 65536 KiB" \
    "$(verdict "$big" 65536)"
a=$(ms $v "BM_SearchNotFound_median")
b=$(ms $v "BM_GrepCount/0/iterations:5/manual_time_median")
c=$(ms $v "BM_GrepCount/1/iterations:5/manual_time_median")
r=$(ratio "$a" "$b")
row "File View search, nothing found in 100 MB" "$a ms" "$b ms grep -c / $c ms grep -ic" \
    "$r / $(ratio "$a" "$c")" "<= 2" "$(verdict "$r" 2)"
a=$(ms $v "BM_PickTenThousand_median")
b=$(ms $v "BM_ReadDirectory_median")
row "File picker, 10000 files: listed, shown, End, Enter" "$a ms" "$b ms (readdir)" \
    "$(ratio "$a" "$b")" "-" "-"

a=$(ms startup_bench "BM_StartToMenuAndOut/100000/manual_time_median")
b=$(ms startup_bench "BM_StartToMenuAndOut/10/manual_time_median")
row "Whole process to the menu and out, 100000 records" "$a ms" "$b ms (10 records)" \
    "$(ratio "$a" "$b")" "-" "-"

echo
echo "Raw results: $results"
