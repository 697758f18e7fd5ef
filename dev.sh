#!/usr/bin/env bash
# Set-up, build and run for a Debian 12 machine.
#   ./dev.sh app    build and start the standalone application
#   ./dev.sh test   build and run every test
#   ./dev.sh setup  only install the packages the other two need
#   ./dev.sh load   after a test run: its tests again, under load (load_tests)
set -euo pipefail

cd "$(dirname "$0")"
build_dir=${VELMORA_BUILD_DIR:-build}

# Lets ccache (when installed) reuse objects between clones of the project.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}

packages=(cmake ninja-build g++ pkg-config ccache juce-modules-source libgtest-dev libbenchmark-dev
          xvfb libxau-dev clang libclang-rt-14-dev lld)

install_missing_packages() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# Builds the given targets (default: the deliverables and the tests).
build() {
    cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build "$build_dir" --parallel "$(nproc)" "$@"
}

# The stages after the normal suite, each in its own clang build directory
# with only the targets it needs:
#   build-asan  AddressSanitizer + UndefinedBehaviorSanitizer, Debug (JUCE's
#               leak detector on): engine, editor and concurrency tests, and
#               the libFuzzer targets, which share the build.
#   build-tsan  ThreadSanitizer: the concurrency test.
# They link with lld: the instrumented programs are large, and the default
# linker takes several times as long over them.
# VELMORA_FUZZ_SECONDS (default 60) bounds each fuzz target's run.
# VELMORA_FUZZ_INPUT_SECONDS (default 2) bounds each input: a slower one fails
# the run like a crash. Honest inputs take at most 0.1 s in the sanitized
# build (the first one, which also builds the processor); inputs that once
# stalled the reader took over 10 s.
# VELMORA_SKIP_SANITIZERS=1 runs the normal suite only.
clang_build() {
    local dir=$1; shift
    local type=$1; shift
    local sanitize=$1; shift
    local fuzz=$1; shift
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
        -DVELMORA_SANITIZE="$sanitize" -DVELMORA_FUZZ="$fuzz" -DVELMORA_BUILD_BENCH=OFF
    cmake --build "$dir" --parallel "$(nproc)" --target "$@"
}

stage() {
    local started=$SECONDS
    echo "=== $1"
    "${@:2}"
    echo "=== $1: $((SECONDS - started)) s"
}

# The CTest entries a build directory's stage runs: all of the normal
# build's; of the others, the entries of the programs they build (the JUCE 8
# build is .ci/run's).
stage_entries() {
    case "$1" in
        build-asan) echo '^(engine_shard_[0-9]|editor_shard_[0-9]|concurrency)$' ;;
        build-tsan) echo '^concurrency$' ;;
        build-juce8) echo '^(engine|editor_shard_[0-9]|concurrency|host)$' ;;
        *) echo '.' ;;
    esac
}

asan_tests() {
    clang_build build-asan Debug address,undefined ON \
        velmora_engine_tests velmora_editor_tests velmora_concurrency_test \
        velmora_fuzz_state velmora_fuzz_cabinet velmora_fuzz_seeds
    ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --tests-regex "$(stage_entries build-asan)"
}

tsan_tests() {
    clang_build build-tsan RelWithDebInfo thread OFF velmora_concurrency_test
    ctest --test-dir build-tsan --output-on-failure --tests-regex "$(stage_entries build-tsan)"
}

# Runs the tests of stages already built as a busy two-core machine does, to
# find the ones that fail only under load: for each build directory given
# (default: every one there is), VELMORA_LOAD_COPIES (3) copies of its stage's
# entries at once, two entries at a time each, all on the cores
# VELMORA_LOAD_CORES (0,1), each copy in an order of its own (GoogleTest's
# shuffle) and VELMORA_LOAD_REPEAT (1) times over. A copy's output is in
# <dir>/load/copy-N.log. Directories run one after the other; give each its
# own cores to run them side by side.
load_tests() {
    local copies=${VELMORA_LOAD_COPIES:-3} cores=${VELMORA_LOAD_CORES:-0,1} repeat=${VELMORA_LOAD_REPEAT:-1}
    local dirs=("$@") dir failed=0

    if [ ${#dirs[@]} -eq 0 ]; then
        for dir in "$build_dir" build-asan build-tsan build-juce8; do
            [ -f "$dir/CTestTestfile.cmake" ] && dirs+=("$dir")
        done
    fi

    for dir in "${dirs[@]}"; do
        mkdir -p "$dir/load"
        local pids=() copy

        for ((copy = 1; copy <= copies; copy++)); do
            GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$((RANDOM % 99999 + 1)) GTEST_REPEAT=$repeat \
                taskset -c "$cores" ctest --test-dir "$dir" --output-on-failure --parallel 2 \
                --tests-regex "$(stage_entries "$dir")" > "$dir/load/copy-$copy.log" 2>&1 &
            pids+=($!)
        done

        for ((copy = 1; copy <= copies; copy++)); do
            if wait "${pids[$((copy - 1))]}"; then
                echo "$dir, copy $copy: passed"
            else
                failed=1
                echo "$dir, copy $copy FAILED (the whole log: $dir/load/copy-$copy.log):"
                grep -E '^\[  FAILED  \]|Failure$|\*\*\*|random_seed|Note: Randomizing' "$dir/load/copy-$copy.log" | head -n 40
            fi
        done
    done

    return $failed
}

# Runs both fuzz targets at once for a bounded time. The corpus starts from
# seeds the processor writes and every input kept in tests/data/fuzz; a
# failing input (crash-*, or timeout-* for one over the per-input bound) lands
# in build-asan/fuzz/artifacts.
fuzz_targets() {
    local seconds=${VELMORA_FUZZ_SECONDS:-60}
    local input_seconds=${VELMORA_FUZZ_INPUT_SECONDS:-2}
    local work=build-asan/fuzz
    rm -rf "$work/seeds" && mkdir -p "$work/artifacts"
    build-asan/tests/fuzz/velmora_fuzz_seeds "$work/seeds"

    local pids=() target
    for target in state cabinet; do
        mkdir -p "$work/corpus/$target" "tests/data/fuzz/$target"
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            "build-asan/tests/fuzz/velmora_fuzz_$target" -max_total_time="$seconds" -timeout="$input_seconds" \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$target-" \
            "$work/corpus/$target" "$work/seeds/$target" "tests/data/fuzz/$target" \
            > "$work/$target.log" 2>&1 &
        pids+=($!)
    done

    # JUCE's leak detector reports at exit, after libFuzzer's last words, and
    # neither it nor JUCE's assertions change the exit status: their reports
    # fail the run here, as they fail the tests (FAIL_REGULAR_EXPRESSION in
    # tests/CMakeLists.txt).
    local failed=0 i=0 report
    for target in state cabinet; do
        if wait "${pids[$i]}"; then
            report=$(grep -E 'Leaked objects detected|Dangling pointer deletion|JUCE Assertion failure' "$work/$target.log" || true)
            if [ -n "$report" ]; then
                failed=1
                echo "$report"
                echo "fuzz $target FAILED: JUCE reported a leak or a failed assertion (the whole log: $work/$target.log)" >&2
            else
                echo "fuzz $target: $(grep -o 'number_of_executed_units: [0-9]*' "$work/$target.log" | cut -d' ' -f2) executions, no failure"
            fi
        else
            failed=1
            tail -n 60 "$work/$target.log"
            echo "fuzz $target FAILED: keep the input from $work/artifacts in tests/data/fuzz/$target as a regression case" >&2
        fi
        i=$((i + 1))
    done
    return $failed
}

case "${1:-}" in
    app)
        install_missing_packages
        build --target all velmora_benchmarks
        exec "$build_dir/targets/VELMORA_artefacts/Release/Standalone/VELMORA"
        ;;
    setup)
        install_missing_packages
        ;;
    load)
        load_tests "${@:2}"
        ;;
    entries)
        stage_entries "$2"
        ;;
    test)
        install_missing_packages
        build
        ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
        if [ "${VELMORA_SKIP_SANITIZERS:-0}" != 1 ]; then
            stage "AddressSanitizer + UndefinedBehaviorSanitizer" asan_tests
            stage "ThreadSanitizer" tsan_tests
            stage "fuzzing" fuzz_targets
        fi
        ;;
    *)
        echo "usage: $0 app|test|setup|load [build dir...]|entries <build dir>" >&2
        exit 2
        ;;
esac
