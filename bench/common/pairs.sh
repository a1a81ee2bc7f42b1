# Version pairs for the benchmarks, sourced by bench/encoder/run.sh and
# bench/decoder/run.sh so both measure the same folders.
#
#   bw_fetch NAME@VERSION   unpacks the npm package once into
#                           bench/data/NAME-VERSION ('/' and '@' of scoped
#                           names become '_' and '-'); prints the folder
#   bw_generated_pair       makes (once) the generated pair in
#                           bench/data/generated-{old,new}; prints both folders
#
# The folders are git-ignored and kept between runs.

bw_bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bw_bench_data="$bw_bench_root/bench/data"

# Real applications: two versions each of the TypeScript compiler (large
# JavaScript files that change a lot between versions) and of esbuild's Linux
# binary (one native executable).
bw_default_pairs=(
  "typescript@5.4.5:5.5.4"
  "@esbuild/linux-x64@0.20.2:0.21.5"
)

bw_fetch() {
  local wanted=$1 dir tgz
  mkdir -p "$bw_bench_data"
  dir="$bw_bench_data/$(echo "${wanted#@}" | tr '/@' '_-')"
  if [ ! -d "$dir" ]; then
    tgz=$(cd "$bw_bench_data" && npm pack "$wanted" --silent --cache "$bw_bench_data/.npm-cache" | tail -n 1)
    rm -rf "$dir.tmp"
    mkdir -p "$dir.tmp"
    tar -xzf "$bw_bench_data/$tgz" -C "$dir.tmp" --strip-components=1
    rm -f "$bw_bench_data/$tgz"
    mv "$dir.tmp" "$dir"
  fi
  echo "$dir"
}

bw_generated_pair() {
  local base="$bw_bench_data/generated"
  if [ ! -d "$base-new" ]; then
    python3 "$bw_bench_root/bench/common/generate_pair.py" "$base-old" "$base-new" >&2
  fi
  echo "$base-old $base-new"
}

# Sets old, new and title for one pair argument: "generated" or NAME@OLD:NEW.
bw_resolve_pair() {
  if [ "$1" = generated ]; then
    read -r old new < <(bw_generated_pair)
    title="generated pair"
  else
    local name=${1%@*} versions=${1##*@}
    old=$(bw_fetch "$name@${versions%%:*}")
    new=$(bw_fetch "$name@${versions##*:}")
    title="$name ${versions%%:*} -> ${versions##*:}"
  fi
}

# Sets `tool` to the brambleworth program (built now unless BW_TOOL names one)
# and stops when a peer tool the comparisons need is missing.
bw_bench_tool() {
  if [ -z "${BW_TOOL:-}" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)" --target brambleworth
    tool="$(pwd)/build/release/cli/brambleworth"
  else
    tool=$BW_TOOL
  fi
  local t
  for t in xdelta3 zstd npm python3 /usr/bin/time; do
    command -v "$t" >/dev/null || { echo "missing: $t (scripts/deps.sh --bench installs it)"; exit 1; }
  done
}
