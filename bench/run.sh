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
interleaved=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
    --benchmark_enable_random_interleaving=true)

# The processors this run may use (its own affinity, which taskset or a container may have
# narrowed), as a list of numbers.
cpu_list() {  # cpu_list LIST: "0-3,8" -> "0 1 2 3 8"
    local part out=()
    IFS=, read -ra parts <<<"$1"
    for part in "${parts[@]}"; do
        if [[ $part == *-* ]]; then
            out+=($(seq "${part%-*}" "${part#*-}"))
        else
            out+=("$part")
        fi
    done
    echo "${out[@]}"
}
own=$(taskset -cp $$ | sed 's/.*: //')
read -ra cpus <<<"$(cpu_list "$own")"
count=${#cpus[@]}
# The two- and one-core runs take the last processors the run may use: the first ones are the
# busiest on a shared machine (interrupts, and whatever others pin to them).
two=""
[ "$count" -ge 2 ] && two="${cpus[count - 2]},${cpus[count - 1]}"
one=${cpus[count - 1]}

# What each run was measured on and against which goals, kept beside its results and read by
# the table below: the label, the processors, how many, and the goals that count of processors
# is held to.
meta() {  # meta SUFFIX LIST COUNT
    local suffix=$1 list=$2 n=$3 label
    case $suffix in
    -2) label="2 cores ($list)" ;;
    -1) label="1 core ($list)" ;;
    *) label="all $n cores ($list)" ;;
    esac
    {
        echo "label=$label"
        echo "cores=$list"
        echo "count=$n"
        # The walks: at most half the read on 4 or more processors, the read on 2; the costly
        # patterns at most the read on 2 and 1.5 reads on one.
        [ "$n" -ge 4 ] && echo "walk=0.5"
        [ "$n" -eq 2 ] && echo "walk=1" && echo "costly=1" && echo "stats=1"
        [ "$n" -eq 1 ] && echo "costly=1.5" && echo "thirteen=1.5"
        echo "count_name=1.5"
        # The export against the reader on its threads; the export of random bytes against that of
        # real users; List Records against a copy of its bytes.
        [ "$n" -ge 4 ] && echo "csv=2.5" && echo "json=3.5" && echo "list=1.2"
        [ "$n" -eq 2 ] && echo "csv=3" && echo "list=1.5"
        echo "random=1.3"
        # The sorted export against the export in file order; --diff against reading both files.
        echo "sorted=2"
        echo "diff=3"
        echo "threads=$((n < 8 ? n : 8))"
    } >"$results/run$suffix.meta"
}
goal_of() {  # goal_of SUFFIX KEY: the goal recorded for the run, or ""
    sed -n "s/^$2=//p" "$results/run$1.meta"
}

# The user files the walks read must be in the page cache: each benchmark checks its file with
# mincore before every timed repetition and reads it in again, outside the timing, when pages
# are missing (its "recached" counter says how often). Here they are read in before each
# program and their state after it is kept in its log.
tmp=${TMPDIR:-/tmp}
bench_files=("$tmp/mirtal-bench-users-100000" "$tmp/mirtal-bench-users-1000000"
    "$tmp/mirtal-bench-users-1000000-changed" "$tmp/mirtal-bench-random-users-1000000")
uncached() {  # the files that exist and are not wholly in the page cache
    local f
    for f in "${bench_files[@]}"; do
        [ -f "$f" ] || continue
        fincore --bytes --noheadings --raw --output RES,SIZE "$f" |
            awk -v f="$f" '$1 < $2 { print f }'
    done
}
# cached_run SUFFIX NAME [taskset ARGS...] -- BENCHMARK ARGS: one benchmark program, its files
# read into the page cache first.
cached_run() {
    local suffix=$1 name=$2 pin=() f left
    shift 2
    while [ "$1" != -- ]; do
        pin+=("$1")
        shift
    done
    shift
    for f in $(uncached); do cat "$f" >/dev/null; done
    echo "running $name$suffix ..." >&2
    "${pin[@]}" "$@" --benchmark_format=csv >"$results/$name$suffix.csv" \
        2>"$results/$name$suffix.log"
    left=$(uncached)
    echo "page cache after the run: ${left:-every user file wholly cached}" \
        >>"$results/$name$suffix.log"
}


# The walks, the reports and List Records run on several threads: each is timed on every
# processor the run may use, on the last two and on the last one, its references with it.
walks_on() {  # walks_on SUFFIX LIST
    local suffix=$1 list=$2 pin=() filter=()
    meta "$suffix" "$list" "$(cpu_list "$list" | wc -w)"
    # On all processors every walk at both sizes but the costly patterns, whose goals are set on
    # two and on one; there the walks at 1,000,000 records.
    filter=(--benchmark_filter=-costly)
    [ -n "$suffix" ] && pin=(taskset -c "$list") && filter=(--benchmark_filter=/1000000/)
    cached_run "$suffix" selection_bench "${pin[@]}" -- "$build/bench/selection_bench" \
        "${interleaved[@]}" "${filter[@]}"
    cached_run "$suffix" batch_bench "${pin[@]}" -- "$build/bench/batch_bench" "${interleaved[@]}"
    [ "$suffix" = -1 ] && return 0  # one core: List Records is held to no goal there
    cached_run "$suffix" list_records_bench "${pin[@]}" -- "$build/bench/list_records_bench" \
        "${interleaved[@]}"
}
run user_index_bench "${interleaved[@]}"
walks_on "" "$own"
[ -n "$two" ] && walks_on -2 "$two"
walks_on -1 "$one"
run terminal_output_bench "${repeat[@]}"
run startup_bench "${repeat[@]}"
run index_memory_bench
run user_file_follow_bench "${interleaved[@]}"
for name in file_view_bench sqlite_export_bench; do
    [ -x "$build/bench/$name" ] && run "$name" "${repeat[@]}"
done
# The costly patterns' instructions a name, each counted alone under callgrind (repeatable
# whatever else the machine runs), with their match counts over 20,000 sample names.
pattern_names=20000
if command -v valgrind >/dev/null; then
    echo "running pattern_cost under callgrind ..." >&2
    rm -rf "$results/callgrind"
    mkdir -p "$results/callgrind"
    valgrind --tool=callgrind --collect-atstart=no \
        --callgrind-out-file="$results/callgrind/pattern.%p" "$build/bench/pattern_cost" \
        $pattern_names >"$results/pattern_cost.tsv" 2>"$results/pattern_cost.log"
    for f in "$results"/callgrind/pattern.*; do
        label=$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")
        total=$(sed -n 's/^totals: //p' "$f")
        [ -n "$label" ] && echo "$label $total"
    done >"$results/pattern_instructions.txt"
else
    "$build/bench/pattern_cost" $pattern_names >"$results/pattern_cost.tsv"
    : >"$results/pattern_instructions.txt"
fi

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
    [ -n "$t" ] || return 0  # not measured in this run
    awk -v t="$t" -v u="$unit" 'BEGIN {
        f = (u == "ns") ? 1e-6 : (u == "us") ? 1e-3 : (u == "s") ? 1e3 : 1
        printf "%.3f", t * f }'
}

row() {  # row WHAT FIGURE REFERENCE RATIO PER_RECORD GOAL VERDICT
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$@"
}

# The time a walk adds to its reference for each record, in nanoseconds.
per_record() {  # per_record MS REFERENCE_MS RECORDS
    awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { if (a == "" || b == "") print "n/a"; else printf "%.0f ns", (a - b) * 1e6 / n }'
}

verdict() {  # verdict RATIO LIMIT: "met" when RATIO <= LIMIT
    awk -v r="$1" -v l="$2" 'BEGIN { print (r == "n/a") ? "n/a" : (r + 0 <= l + 0) ? "met" : "NOT met" }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b + 0 == 0) print "n/a"; else printf "%.2f", a / b }'; }

echo
echo "| Benchmark | mirtal | reference | ratio | added per record | goal | |"
echo "|---|---|---|---|---|---|---|"
# beside WHAT FILE BENCHMARK REFERENCE REFERENCE_NAME N GOAL: one figure beside one reference.
beside() {
    local a b r
    a=$(ms "$2" "$3/${6}_median")
    b=$(ms "$2" "$4/${6}_median")
    r=$(ratio "$a" "$b")
    row "$1, $6 records" "$a ms" "$b ms ($5)" "$r" "$(per_record "$a" "$b" "$6")" "<= $7" \
        "$(verdict "$r" "$7")"
}
for n in 100000 1000000 5000000; do
    beside "Start-up: user_index_load" user_index_bench BM_UserIndexLoad BM_SequentialRead \
        "sequential read" $n 1.5
done

# Where a run took place, as recorded with it.
cores() {  # cores SUFFIX
    goal_of "$1" label
}
# The wall-clock time of a figure with its processor time (every thread's) beside it.
timed() {  # timed FILE NAME
    echo "$(ms "$1" "$2") ms ($(ms "$1" "$2" cpu_time) ms CPU)"
}
wall() { echo "$1/process_time/real_time_median"; }

# walk WHAT BENCHMARK N SUFFIX GOAL: a walk beside the sequential read of the same file (the
# goal's reference) and, on the run of all cores, the loop of one pread per record.
walk() {
    local s=selection_bench$4 a b p r other="" goal=- met=-
    a=$(ms "$s" "$(wall "$2/$3")")
    [ -n "$a" ] || return 0
    b=$(ms "$s" "$(wall "BM_SequentialRead/$3")")
    r=$(ratio "$a" "$b")
    if [ -z "$4" ]; then
        p=$(ms "$s" "$(wall "BM_PreadLoop/$3")")
        other=" / $p ms one pread a record"
        r="$r / $(ratio "$a" "$p")"
    fi
    # The goals are set at 1,000,000 records.
    if [ -n "$5" ] && [ "$3" = 1000000 ]; then
        goal="<= $5"
        met=$(verdict "${r%% *}" "$5")
    fi
    row "$1, $3 records, $(cores "$4")" "$(timed "$s" "$(wall "$2/$3")")" \
        "$b ms sequential read$other" "$r" "$(per_record "$a" "$b" "$3")" "$goal" "$met"
}
suffixes=("")
[ -n "$two" ] && suffixes+=(-2)
suffixes+=(-1)
for suffix in "${suffixes[@]}"; do
    fast=$(goal_of "$suffix" walk) slow=$(goal_of "$suffix" thirteen)
    for n in 100000 1000000; do
        walk 'Level selection' BM_LevelSelection $n "$suffix" "$fast"
        walk 'Name search `SMITH` (typical)' BM_NameSearch_typical $n "$suffix" "$fast"
        walk 'Name search `0,1,2,3,4,5,6,7,8,9,#,%,&` (13 expressions, none matches)' \
            BM_NameSearch_thirteen $n "$suffix" "$slow"
        walk 'Protocol statistics (the count)' BM_ProtocolStats $n "$suffix" ""
        walk 'Level statistics (the count)' BM_LevelStats $n "$suffix" ""
    done
done
# The listing beside a plain writer of the same bytes, in the benchmark's process.
for suffix in "${suffixes[@]}"; do
    for n in 100000 1000000; do
        s=selection_bench$suffix
        a=$(ms "$s" "$(wall "BM_Listing/$n")")
        [ -n "$a" ] || continue
        b=$(ms "$s" "$(wall "BM_CWriter/$n")")
        r=$(ratio "$a" "$b")
        row "List Records in the benchmark's process, $n records, $(cores "$suffix")" \
            "$(timed "$s" "$(wall "BM_Listing/$n")")" \
            "$(timed "$s" "$(wall "BM_CWriter/$n")") (plain writer of the same bytes)" "$r" \
            "$(per_record "$a" "$b" "$n")" - -
    done
done
# List Records as the user waits for it: the whole program, from Enter to the notice that the
# listing is written, beside a copy of the same bytes; a new listing, and one written over the
# listing before.
for suffix in "${suffixes[@]}"; do
    f=list_records_bench$suffix
    [ -f "$results/$f.csv" ] || continue
    goal=$(goal_of "$suffix" list)
    for over in 0 1; do
        a=$(ms "$f" "BM_ListRecordsProcess/1000000/$over/manual_time_median")
        b=$(ms "$f" "BM_CopyListing/1000000/$over/manual_time_median")
        r=$(ratio "$a" "$b")
        what="into a new file"
        [ "$over" = 1 ] && what="over the listing before"
        row "List Records, whole process from Enter to \"written\", 1000000 records $what, $(cores "$suffix")" \
            "$a ms" "$b ms (its bytes copied $([ "$over" = 1 ] && echo "over an existing file" || echo "into a new file") in 1 MiB writes)" \
            "$r" "$(per_record "$a" "$b" 1000000)" "${goal:+<= $goal}" \
            "$([ -n "$goal" ] && verdict "$r" "$goal" || echo -)"
    done
done

# The reports run on several threads: the wall-clock time, with the processor time of every
# thread beside it, set beside the read of the file on one thread and a plain reader of it on as
# many threads as the reports take.
batch() { echo "BM_Batch$1/1000000/process_time/real_time_median"; }
batch_row() {  # batch_row WHAT NAME [GOAL_REFERENCE GOAL] ("read" or "threads", and a ratio)
    local a r1 r2 r goal=- met=-
    a=$(ms "$f" "$(batch "$2")")
    [ -n "$a" ] || return 0
    r1=$(ratio "$a" "$b")
    r2=$(ratio "$a" "$p")
    if [ -n "${4:-}" ]; then
        r=$r1
        [ "$3" = threads ] && r=$r2
        goal="<= $4 x $3"
        met=$(verdict "$r" "$4")
    fi
    row "$1, $(cores "$suffix")" "$(timed "$f" "$(batch "$2")")" \
        "$b ms sequential read / $p ms ($pc ms CPU) pread on $threads threads" "$r1 / $r2" \
        "$(per_record "$a" "$b" 1000000)" "$goal" "$met"
}
report_row() {  # report_row WHAT NAME REFERENCE REFERENCE_WHAT GOAL: beside another report
    local a c r goal=- met=-
    a=$(ms "$f" "$(batch "$2")")
    c=$(ms "$f" "$(batch "$3")")
    r=$(ratio "$a" "$c")
    if [ -n "$5" ]; then
        goal="<= $5"
        met=$(verdict "$r" "$5")
    fi
    row "Command line: $1, $(cores "$suffix")" "$(timed "$f" "$(batch "$2")")" "$c ms ($4)" "$r" \
        "$(per_record "$a" "$c" 1000000)" "$goal" "$met"
}
for suffix in "${suffixes[@]}"; do
    f=batch_bench$suffix
    b=$(ms "$f" "$(batch SequentialRead)")
    p=$(ms "$f" "$(batch ParallelRead)")
    pc=$(ms "$f" "$(batch ParallelRead)" cpu_time)
    threads=$(goal_of "$suffix" threads)
    stats=$(goal_of "$suffix" stats)
    batch_row "Command line: --list --format=csv, 1000000 records to /dev/null" CsvExport threads \
        "$(goal_of "$suffix" csv)"
    batch_row "Command line: --list --format=json, 1000000 records to /dev/null" JsonExport threads \
        "$(goal_of "$suffix" json)"
    batch_row "Command line: --count --name=SMITH, 1000000 records" CountName read \
        "$(goal_of "$suffix" count_name)"
    batch_row "Command line: --count --name='SMITH,^J.*S\$', 1000000 records" CountNames
    batch_row "Command line: --stats=protocols, 1000000 records" StatsProtocols read $stats
    batch_row "Command line: --stats=levels, 1000000 records" StatsLevels read $stats
    batch_row "Command line: --stats=activity, 1000000 records" StatsActivity read $stats
    # Records of random bytes beside the sample users: the same report, the same records.
    report_row "--list --format=csv of 1000000 records of random bytes" CsvExportRandom CsvExport \
        "the same export of the sample users" "$(goal_of "$suffix" random)"
    # A report beside another of the same table: the sorted export beside the export in file
    # order, --diff of two files beside reading both once.
    report_row "--list --format=csv --sort=-upload_bytes, 1000000 records" CsvExportSorted \
        CsvExport "the export in file order" "$(goal_of "$suffix" sorted)"
    report_row "--list --format=csv --sort=-upload_bytes --top=10, 1000000 records" CsvExportTop \
        CsvExport "the export in file order" ""
    report_row "--diff of 1000000 records and a day's changes to them" Diff ReadBoth \
        "reading both files once" "$(goal_of "$suffix" diff)"
done

# The listing as a database, beside sqlite3's own .import of our CSV export of the same records
# into the same table: with its indexes there first, and with them made once the rows are in.
f=sqlite_export_bench
if [ -f "$results/$f.csv" ]; then
    a=$(ms $f BM_SqliteExport/iterations:1/real_time_median)
    for ref in "ImportIndexed|into the table with its indexes" "ImportThenIndex|into the bare table, then the indexes"; do
        b=$(ms $f "BM_Sqlite${ref%%|*}/iterations:1/real_time_median")
        r=$(ratio "$a" "$b")
        row "Command line: --list --format=sqlite, 1000000 records" "$a ms" \
            "$b ms (sqlite3 .import of the CSV export ${ref#*|})" "$r" "$(per_record "$a" "$b" 1000000)" \
            "<= 1" "$(verdict "$r" 1)"
    done
fi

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
    row "$1" "$a us" "$b us ($4)" "$r" - "<= $5" "$(verdict "$r" "$5")"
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
    "$(ratio "$a" "$b")" - - -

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
        "$(printf %.0f "$b") (ncurses, changed cells)" "$r" - "< 1" "$(verdict "$r" 0.9999)"
    a=$(value $t "$ours" us_per_frame)
    b=$(value $t "$curses" us_per_frame)
    r=$(ratio "$a" "$b")
    row "Terminal output, $what: time per frame" "$(printf %.1f "$a") us" \
        "$(printf %.1f "$b") us (ncurses, changed cells)" "$r" - "<= 1" "$(verdict "$r" 1)"
done
a=$(value $t BM_OurRenderer/24/manual_time_median bytes_per_session)
b=$(value $t BM_OurRenderer/256/manual_time_median bytes_per_session)
row "Terminal output, PC colours as 24-bit: bytes" "$(printf %.0f "$a")" \
    "$(printf %.0f "$b") (ours, 256-colour indexes)" "$(ratio "$a" "$b")" - - -

m=index_memory_bench
base=$(value $m "BM_PeakResident/10/iterations:5/manual_time" peak_rss_kib)
big=$(value $m "BM_PeakResident/1000000/iterations:5/manual_time" peak_rss_kib)
per=$(awk -v a="$big" -v b="$base" 'BEGIN { if (a == "" || b == "") print "n/a"; else printf "%.2f", (a - b) * 1024 / (1000000 - 10) }')
row "Index memory, 1000000 records (peak resident)" "$(printf %.0f "$big") KiB" \
    "$(printf %.0f "$base") KiB (10 records)" "-" "$per bytes/record" "<= 8" "$(verdict "$per" 8)"
# The sorted export and --diff beside the export in file order, whole processes.
base=$(value $m "BM_BatchPeakMemory/0/1000000/iterations:3/manual_time" peak_rss_kib)
big=$(value $m "BM_BatchPeakMemory/1/1000000/iterations:3/manual_time" peak_rss_kib)
more=$(awk -v a="$big" -v b="$base" 'BEGIN { if (a == "" || b == "") print "n/a"; else printf "%.0f", (a - b) / 1024 }')
row "Sorted export (--sort=-upload_bytes), 1000000 records (peak resident)" \
    "$(printf %.0f "$big") KiB" "$(printf %.0f "$base") KiB (the export in file order)" "-" \
    "$more MiB more" "<= 64 MiB more" "$(verdict "$more" 64)"
big=$(value $m "BM_BatchPeakMemory/2/1000000/iterations:3/manual_time" peak_rss_kib)
row "--diff of 1000000 records and a day's changes to them (peak resident)" \
    "$(printf %.0f "$big") KiB" "$(printf %.0f "$base") KiB (the export in file order)" \
    "$(ratio "$big" "$base")" - - -

v=file_view_bench
a=$(ms $v "BM_ViewerEnd/1/iterations:3/manual_time_median")
b=$(ms $v "BM_WcLines/iterations:3/manual_time_median")
r=$(ratio "$a" "$b")
row "File View: open and End, 1 GiB of empty lines" "$a ms" "$b ms (wc -l)" "$r" - "<= 2" \
    "$(verdict "$r" 2)"
big=$(value $v "BM_ViewerEnd/1/iterations:3/manual_time_median" peak_rss_kib)
base=$(value $v "BM_ViewerEnd/0/iterations:3/manual_time_median" peak_rss_kib)
row "File View: peak resident, 1 GiB of empty lines" "$(printf %.0f "$big") KiB" \
    "$(printf %.0f "$base") KiB (a one-line file)" "$(ratio "$big" "$base")" - "<= 65536 KiB" \
    "$(verdict "$big" 65536)"
a=$(ms $v "BM_SearchNotFound_median")
b=$(ms $v "BM_GrepCount/0/iterations:5/manual_time_median")
c=$(ms $v "BM_GrepCount/1/iterations:5/manual_time_median")
r=$(ratio "$a" "$b")
row "File View search, nothing found in 100 MB" "$a ms" "$b ms grep -c / $c ms grep -ic" \
    "$r / $(ratio "$a" "$c")" - "<= 2" "$(verdict "$r" 2)"
a=$(ms $v "BM_PickTenThousand_median")
b=$(ms $v "BM_ReadDirectory_median")
row "File picker, 10000 files: listed, shown, End, Enter" "$a ms" "$b ms (readdir)" \
    "$(ratio "$a" "$b")" - - -

a=$(ms startup_bench "BM_StartToMenuAndOut/100000/manual_time_median")
b=$(ms startup_bench "BM_StartToMenuAndOut/10/manual_time_median")
row "Whole process to the menu and out, 100000 records" "$a ms" "$b ms (10 records)" \
    "$(ratio "$a" "$b")" - - -

# The costly patterns: instructions a name and matches, and the search on two processors and on
# one beside the read of the file.
echo
echo "| Name search (costly pattern) | instructions a name | matches of $pattern_names names | 2 cores | ratio | goal | | 1 core | ratio | goal | |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
while IFS=$'\t' read -r label field matches; do
    ins=$(awk -v l="$label" -v n=$pattern_names '$1 == l { printf "%.0f", $2 / n }' \
        "$results/pattern_instructions.txt")
    cells=()
    for suffix in -2 -1; do
        s=selection_bench$suffix
        a=$(ms "$s" "$(wall "BM_NameSearch_costly_$label/1000000")" 2>/dev/null || true)
        if [ -z "$a" ]; then
            cells+=(- - - -)
            continue
        fi
        b=$(ms "$s" "$(wall "BM_SequentialRead/1000000")")
        r=$(ratio "$a" "$b")
        goal=$(goal_of "$suffix" costly)
        cells+=("$a ms" "$r" "<= $goal" "$(verdict "$r" "$goal")")
    done
    printf '| `%s` | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$field" "${ins:--}" \
        "$matches" "${cells[@]}"
done <"$results/pattern_cost.tsv"

echo
echo "Raw results: $results"

# Any other benchmark: run and keep its results, outside the table, once the table is out.
for exe in "$build"/bench/*_bench; do
    name=$(basename "$exe")
    case $name in
    user_index_bench | selection_bench | terminal_output_bench | startup_bench | index_memory_bench | batch_bench | user_file_follow_bench | list_records_bench | file_view_bench | sqlite_export_bench) ;;
    *) run "$name" "${repeat[@]}" ;;
    esac
done
