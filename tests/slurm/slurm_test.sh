#!/usr/bin/env bash
# The README's Slurm recipes, read out of README.md, on a throwaway single-node cluster:
#  - the simulator's job array and its dependent merge, on a small run, give exactly the report of
#    one process with the same seed and races (only the time and thread fields differ), and the
#    merged wall time is the span seen from outside the cluster;
#  - a shard that fails, a shard file left half-written and a task killed mid-run each fail the
#    merge job, leave no merged report, and the merge names the missing shard;
#  - the generator's array gathers into one folder exactly the levels one process makes, and the
#    tuner over a list of levels writes exactly the files one process writes.
# A cluster that cannot start fails the test, saying why.
#
# usage: slurm_test.sh STILTS README.md
set -euo pipefail

stilts=$(realpath "$1")
readme=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/slurm/cluster.sh
source "$here/cluster.sh"

fail() {
  echo "slurm test: $*" >&2
  exit 1
}

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }

# munged's socket path must stay short (108 bytes): not under a long TMPDIR.
work=$(mktemp -d /tmp/stilts-slurm.XXXXXX)
cleanup() {
  local code=$? t
  t=$(now)
  cluster_stop
  rm -rf "$work"
  echo "teardown: $(since "$t") s"
  exit $code
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
trap 'echo "slurm test: failed at line $LINENO: $BASH_COMMAND" >&2' ERR

# The jobs see the binary under test as `stilts`, as the README's scripts call it.
mkdir "$work/bin"
ln -s "$stilts" "$work/bin/stilts"
export PATH=$work/bin:$PATH

# The fenced block of README.md that holds the line $1, as it stands.
readme_block() {
  local block
  block=$(awk -v want="$1" '
    /^```/ { if (inside) { if (found) { printf "%s", text; exit } inside = 0; text = "" }
             else inside = 1
             next }
    inside { text = text $0 "\n"; if ($0 == want) found = 1 }' "$readme")
  [ -n "$block" ] || fail "README.md has no code block with the line '$1'"
  printf '%s\n' "$block"
}

# $1 with every $2 replaced by $3; the recipe changing under the test fails it.
replace() {
  [[ $1 == *"$2"* ]] || fail "README.md: the recipe no longer holds '$2'"
  printf '%s\n' "${1//"$2"/"$3"}"
}

# Polls until none of the jobs is pending, running or completing (sbatch --wait notices the end
# of a job tens of seconds late). $2, when given, names a variable that gets the moment the first
# task was seen running.
wait_jobs() {
  local jobs=$1 deadline=$((SECONDS + 240)) listed
  while :; do
    listed=$(squeue -h -j "$jobs" -o '%i %T') || fail "squeue failed on jobs $jobs"
    [ -n "$listed" ] || return 0
    if [ -n "${2:-}" ] && [ -z "${!2}" ] && grep -q ' RUNNING$' <<<"$listed"; then
      printf -v "$2" '%s' "$(now)"
    fi
    [ $SECONDS -lt $deadline ] || fail "jobs still queued after 240 s: $listed"
    sleep 0.05
  done
}

# The JobState of every task of a job, one a line, by task: "0 COMPLETED" (or "- STATE").
job_states() {
  scontrol show job "$1" | awk '
    /ArrayTaskId=/ { match($0, /ArrayTaskId=[0-9]+/); task = substr($0, RSTART + 12, RLENGTH - 12) }
    /JobState=/ { match($0, /JobState=[A-Z_]+/); print (task == "" ? "-" : task), substr($0, RSTART + 9, RLENGTH - 9); task = "" }' |
    sort -n
}

expect_states() {
  local got
  got=$(job_states "$1" | tr '\n' ' ')
  [ "$got" = "$2 " ] || fail "$3: job $1 ended as '$got', expected '$2'"
}

# The report without the fields a split may change: its times and thread count.
without_times() {
  sed -E 's/"(wallSeconds|startedAt|endedAt|cpuSeconds|gameSecondsPerCpuSecond|threads)":[^,}]*,?//g' "$1"
}

t=$(now)
cluster_start "$work/cluster"
echo "cluster up: $(since "$t") s"

sim_script=$(readme_block '#SBATCH --job-name=stilts-sim')
# shellcheck disable=SC2016 # the line as the README has it
sim_submit=$(readme_block 'array=$(sbatch --parsable stilts-sim.sh)')
small=(--races 2 --level all --seed 1)
sim_script=$(replace "$sim_script" '--races 200 --level all --seed 1' "${small[*]}")

# Runs the simulator's recipe in a folder of its own; leaves $array and $merge set.
run_sim() {
  mkdir "$work/$1"
  cd "$work/$1"
  printf '%s\n' "$sim_script" >stilts-sim.sh
  array='' merge=''
  eval "$sim_submit"
  [[ $array =~ ^[0-9]+$ && $merge =~ ^[0-9]+$ ]] || fail "sbatch gave no job ids ($array, $merge)"
}

# The whole run, split four ways, against one process.
"$stilts" sim "${small[@]}" --json >"$work/single.json"
t=$(now)
first_running=''
run_sim good
wait_jobs "$array" first_running
outside=$(since "$first_running")
echo "array done: $(since "$t") s (shards running for $outside s)"
wait_jobs "$merge"
expect_states "$array" '0 COMPLETED 1 COMPLETED 2 COMPLETED 3 COMPLETED' 'the array'
expect_states "$merge" '- COMPLETED' 'the merge'
[ -s merged.json ] || fail "the merge wrote no merged.json: $(cat merge.log)"
diff <(without_times "$work/single.json") <(without_times merged.json) >/dev/null ||
  fail "the merged report differs from the single run's:
$(diff <(without_times "$work/single.json" | tr ',' '\n') <(without_times merged.json | tr ',' '\n'))"
wall=$(sed -E 's/.*"wallSeconds":([^,}]*).*/\1/' merged.json)
awk -v w="$wall" -v o="$outside" 'BEGIN { d = w - o; exit !(d < 1 && d > -1) }' ||
  fail "the merged wall time is $wall s; the shards ran for $outside s seen from outside"
echo "merged wall time: $wall s against $outside s measured outside"
"$stilts" sim merge merged.json | grep -q '^48 races on' || fail "the merged report does not print"

# Shard 2 misbehaves as STILTS_FAULT says; the other shards run the real binary.
mkdir "$work/faulty"
cat >"$work/faulty/stilts" <<EOF
#!/bin/bash
[ "\${SLURM_ARRAY_TASK_ID:-}" = 2 ] || exec "$stilts" "\$@"
case "\$STILTS_FAULT" in
  fails) echo "shard 2 cannot run" >&2; exit 3 ;;
  half) out=\$("$stilts" "\$@"); printf '%s' "\${out:0:\${#out}/2}" ;;
  killed) out=\$("$stilts" "\$@"); printf '%s' "\${out:0:\${#out}/2}"; touch "$work/shard2-running"; exec sleep 300 ;;
esac
EOF
chmod +x "$work/faulty/stilts"

for fault in fails half killed; do
  export STILTS_FAULT=$fault
  PATH=$work/faulty:$PATH run_sim "$fault"
  if [ "$fault" = killed ]; then
    for _ in $(seq 1 600); do
      [ -e "$work/shard2-running" ] && break
      sleep 0.05
    done
    [ -e "$work/shard2-running" ] || fail "shard 2 never ran"
    scancel "${array}_2"
  fi
  wait_jobs "$array,$merge"
  case $fault in
    fails) expect_states "$array" '0 COMPLETED 1 COMPLETED 2 FAILED 3 COMPLETED' "$fault" ;;
    half) expect_states "$array" '0 COMPLETED 1 COMPLETED 2 COMPLETED 3 COMPLETED' "$fault" ;;
    killed) expect_states "$array" '0 COMPLETED 1 COMPLETED 2 CANCELLED 3 COMPLETED' "$fault" ;;
  esac
  # A merge that never ran is cancelled, and says exit 0: its state is what tells.
  state=$(job_states "$merge")
  [ "$state" != '- COMPLETED' ] || fail "$fault: the merge job completed"
  [ ! -e merged.json ] || fail "$fault: a merged report was written"
  if [ "$state" = '- FAILED' ]; then
    said=$(cat merge.log)
  else
    [ "$state" = '- CANCELLED' ] || fail "$fault: the merge job ended as $state"
    said=$("$stilts" sim merge --json shard*.json 2>&1 >/dev/null) && fail "$fault: the merge took the shards"
  fi
  [[ $said == *'shard 2/4 is missing'* ]] || fail "$fault: the merge does not name the missing shard: $said"
  echo "$fault: array $(job_states "$array" | tr '\n' ' '), merge $state: $said"
done
unset STILTS_FAULT

# The killed shard run again on its own, as the README says, completes the run.
rerun=$(sbatch --parsable --array=2 stilts-sim.sh)
wait_jobs "$rerun"
expect_states "$rerun" '2 COMPLETED' 'the rerun of shard 2'
"$stilts" sim merge --json shard*.json >merged.json
diff <(without_times "$work/single.json") <(without_times merged.json) >/dev/null ||
  fail "the run with shard 2 run again differs from the single run's"
echo "killed: shard 2 run again, the merge is the single run's"

# The generator's array, two levels over two tasks, gathered in gen/, against one process.
mkdir "$work/generate"
cd "$work/generate"
small_band=(--win 0..1 --bot-max 1 --seconds 1..299 --races 8..8)
gen_script=$(readme_block '#SBATCH --job-name=stilts-generate')
gen_script=$(replace "$gen_script" '#SBATCH --array=0-3' '#SBATCH --array=0-1')
# shellcheck disable=SC2016 # the script's text, expanded by the job
gen_script=$(replace "$gen_script" '"$SLURM_ARRAY_TASK_ID/4"' '"$SLURM_ARRAY_TASK_ID/2"')
gen_script=$(replace "$gen_script" '--count 24' "--count 2 ${small_band[*]}")
printf '%s\n' "$gen_script" >stilts-generate.sh
t=$(now)
job=$(sbatch --parsable stilts-generate.sh)
"$stilts" generate --seed 31 --count 2 "${small_band[@]}" --out single --threads "$(nproc)" --json >single.json
wait_jobs "$job"
expect_states "$job" '0 COMPLETED 1 COMPLETED' 'the generator'
diff -r single gen >/dev/null || fail "the generated levels differ from one process's: $(diff -rq single gen)"
echo "generate: $(find gen -name '*.json' | wc -l) levels gathered in $(since "$t") s"

# The tuner over a list of two shipped levels, one per task, into tuned/.
mkdir "$work/tune"
cd "$work/tune"
assets=$(dirname "$readme")/assets
printf '%s\n' "$assets/levels/01-first-steps.json" "$assets/levels/02-low-bars.json" >levels.txt
tune_script=$(readme_block '#SBATCH --job-name=stilts-tune')
tune_script=$(replace "$tune_script" ' --json' " ${small_band[*]} --confirm 16 --json")
printf '%s\n' "$tune_script" >stilts-tune.sh
tune_submit=$(readme_block 'sbatch stilts-generate.sh' | grep 'stilts-tune.sh') ||
  fail "README.md: no submission of stilts-tune.sh beside the generator's"
t=$(now)
job=$(eval "${tune_submit/sbatch /sbatch --parsable }")
mkdir single
while read -r level; do
  "$stilts" tune "$level" --out "single/$(basename "$level")" --threads "$(nproc)" "${small_band[@]}" \
    --confirm 16 --json >/dev/null
done <levels.txt
wait_jobs "$job"
expect_states "$job" '0 COMPLETED 1 COMPLETED' 'the tuner'
diff -r single tuned >/dev/null || fail "the tuned levels differ from one process's: $(diff -rq single tuned)"
echo "tune: $(find tuned -name '*.json' | wc -l) levels tuned in $(since "$t") s"

# The events summary's array: six device logs over two tasks, merged, against one process.
mkdir -p "$work/events/fleet"
cd "$work/events"
for d in 0 1 2 3 4 5; do
  mkdir "fleet/d$d"
  for l in $(seq 1 "$((d + 1))"); do
    printf '{"service":"game_analytics","event":"progression","parameters":{"status":"start","progression":"Level(%d)","level":"l%d"}}\n' "$l" "$l"
    printf '{"service":"game_analytics","event":"progression","parameters":{"status":"%s","progression":"Level(%d)","level":"l%d"}}\n' \
      "$([ "$l" -le "$d" ] && echo complete || echo fail)" "$l" "$l"
  done >"fleet/d$d/events.jsonl"
done
ev_script=$(readme_block '#SBATCH --job-name=stilts-events')
ev_script=$(replace "$ev_script" '#SBATCH --array=0-15' '#SBATCH --array=0-1')
# shellcheck disable=SC2016 # the script's text, expanded by the job
ev_script=$(replace "$ev_script" '"$shard/16"' '"$shard/2"')
ev_script=$(replace "$ev_script" '/data/fleet' "$work/events/fleet")
printf '%s\n' "$ev_script" >stilts-events.sh
# shellcheck disable=SC2016 # the line as the README has it
ev_submit=$(readme_block 'array=$(sbatch --parsable stilts-events.sh)')
t=$(now)
eval "${ev_submit//sbatch --dep/sbatch --parsable --dep}" >merge.id
wait_jobs "$array,$(cat merge.id)"
expect_states "$(cat merge.id)" '- COMPLETED' 'the events merge'
"$stilts" events --json fleet >single.json
diff <(grep -v '"shard"' single.json) <(grep -v '"shard"' summary.json) >/dev/null ||
  fail "the merged events summary differs from one process's"
echo "events: 6 device logs summarised over 2 tasks and merged in $(since "$t") s"
