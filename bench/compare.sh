#!/usr/bin/env bash
# Cost of this tree against a baseline commit, measured side by side:
#   bench/compare.sh [baseline] [rounds] [benchmark filter]
# The baseline (default: where this branch leaves main) is checked out into a
# worktree of its own and built in its own build directory, with this tree's
# bench/ copied over it so both programs run the same benchmarks. The two
# programs then run alternately, 'rounds' times each (default 7), and the
# report gives each benchmark's minimum time per block for both and the
# ratio new / baseline. VELMORA_BENCH_MIN_TIME (seconds, default 0.3) is the
# least time each benchmark runs per round.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
baseline=${1:-$(git merge-base HEAD main)}
rounds=${2:-7}
filter=${3:-.}
min_time=${VELMORA_BENCH_MIN_TIME:-0.3}
work=${VELMORA_COMPARE_DIR:-${TMPDIR:-/tmp}/velmora-compare}
build_dir=${VELMORA_BUILD_DIR:-build}

base_commit=$(git rev-parse --short "$baseline")
base_tree=$work/tree-$base_commit
mkdir -p "$work"

if [ ! -d "$base_tree" ]; then
    git worktree add --detach "$base_tree" "$base_commit"
fi

rm -rf "$base_tree/bench" && cp -r "$root/bench" "$base_tree/bench"
# Only the processing benchmarks are compared: an older tree may lack the
# editor that the other benchmark files draw.
sed -i 's/^add_executable(velmora_bench .*)$/add_executable(velmora_bench ProcessBench.cpp)/' "$base_tree/bench/CMakeLists.txt"
# A baseline from before the engine and editor had folders finds its headers
# by name: the copied benchmarks include them so there.
if [ ! -d "$base_tree/engine/processor" ]; then
    sed -i -E 's@"(engine|editor|bench|tests)/([^"]*/)?([^/"]+\.h)"@"\3"@' "$base_tree"/bench/*.cpp "$base_tree"/bench/*.h
fi

echo "=== building the baseline $base_commit in $base_tree/build"
(cd "$base_tree" && export CCACHE_BASEDIR=$base_tree \
    && cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null \
    && cmake --build build --parallel 4 --target velmora_bench)
echo "=== building this tree in $build_dir"
CCACHE_BASEDIR=$root cmake --build "$build_dir" --parallel 4 --target velmora_bench

results=$work/results-$base_commit
rm -rf "$results" && mkdir -p "$results"

for round in $(seq 1 "$rounds"); do
    for side in base new; do
        program=$root/$build_dir/bench/velmora_bench
        [ "$side" = base ] && program=$base_tree/build/bench/velmora_bench
        echo "=== round $round: $side"
        "$program" --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
            --benchmark_format=json --benchmark_out="$results/$side-$round.json" >/dev/null
    done
done

python3 - "$results" <<'PY'
import glob, json, re, sys

def minima(side):
    times, counters, order = {}, {}, []
    for path in sorted(glob.glob(f"{sys.argv[1]}/{side}-*.json")):
        for run in json.load(open(path))["benchmarks"]:
            name = run["name"]
            if name not in times:
                order.append(name)
            time = run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
            times[name] = min(times.get(name, time), time)
            for key in ("worst_us", "median_us", "worst_over_median", "worst_of_block", "worst_start_us"):
                if key in run:
                    counters.setdefault(name, {})
                    counters[name][key] = min(counters[name].get(key, run[key]), run[key])
    return times, counters, order

base, baseCounters, order = minima("base")
new, newCounters, _ = minima("new")

print(f"{'benchmark':58} {'base ns/frame':>14} {'new ns/frame':>13} {'new/base':>9}")
for name in order:
    if name not in new:
        continue
    block = re.search(r"block:(\d+)", name)
    frames = int(block.group(1)) if block else (64 * int(4 * 48000 / 64) if name.startswith("blockSpread") else 128)
    print(f"{name:58} {base[name] * 1e9 / frames:14.1f} {new[name] * 1e9 / frames:13.1f} {new[name] / base[name]:9.3f}")

for name in baseCounters:
    for key in baseCounters[name]:
        print(f"{name} {key}: base {baseCounters[name][key]:.3f}  new {newCounters.get(name, {}).get(key, float('nan')):.3f}")
PY
