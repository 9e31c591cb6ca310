# shellcheck shell=bash
# A throwaway single-node Slurm cluster in a folder of its own, for tests (sourced, not run).
#
#   cluster_start DIR   munged, slurmctld and slurmd under DIR, on free ports; returns once the
#                       node takes jobs, or fails saying why (with the daemons' last log lines)
#   cluster_stop        stops the daemons it started (by their pids) and waits for them
#
# Everything lives under DIR: the munge key and socket, slurm.conf, state, spool, pid and log
# files. No systemd, no cgroups (proctrack/linuxproc, task/none), no accounting, no mail, so two
# clusters on one machine (CI and a developer) never meet.

cluster_pids=()

cluster_fail() {
  echo "slurm test: the cluster cannot start: $*" >&2
  local log
  for log in "$cluster_dir"/munge/munged.log "$cluster_dir"/slurmctld.log "$cluster_dir"/slurmd.log; do
    [ -s "$log" ] && { echo "--- last lines of $log" >&2; tail -n 15 "$log" >&2; }
  done
  return 1
}

# A TCP port nothing listens on (bash's /dev/tcp: a refused connection means free).
cluster_free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

cluster_start() {
  cluster_dir=$1
  local tool
  for tool in munged slurmctld slurmd sbatch squeue scontrol sinfo; do
    command -v "$tool" >/dev/null 2>&1 || PATH=$PATH:/usr/sbin
    command -v "$tool" >/dev/null 2>&1 ||
      { cluster_fail "$tool is not installed (bash scripts/setup installs slurm-wlm and munge)"; return 1; }
  done
  # munged insists that every folder above its socket lets everyone through, and no more.
  mkdir -p "$cluster_dir"
  chmod 711 "$(dirname "$cluster_dir")" "$cluster_dir"
  mkdir -m 711 "$cluster_dir/munge"
  mkdir "$cluster_dir/state" "$cluster_dir/spool"
  dd if=/dev/urandom of="$cluster_dir/munge/munge.key" bs=1024 count=1 status=none
  chmod 400 "$cluster_dir/munge/munge.key"
  munged -F --key-file="$cluster_dir/munge/munge.key" --socket="$cluster_dir/munge/socket" \
    --pid-file="$cluster_dir/munge/munged.pid" --log-file="$cluster_dir/munge/munged.log" \
    --seed-file="$cluster_dir/munge/seed" 2>>"$cluster_dir/munge/munged.log" &
  cluster_pids+=($!)

  local host cpus memory ctld_port slurmd_port user
  host=$(hostname -s)
  cpus=$(nproc)
  # A node that reports less memory than slurm.conf gives it is drained: stay under it.
  memory=$(awk '/^MemTotal:/ { printf "%d", $2 / 1024 * 0.9 }' /proc/meminfo)
  user=$(id -un)
  ctld_port=$(cluster_free_port) || { cluster_fail "no free port"; return 1; }
  slurmd_port=$(cluster_free_port) || { cluster_fail "no free port"; return 1; }
  [ "$ctld_port" != "$slurmd_port" ] || slurmd_port=$((ctld_port + 1))
  # One user's cluster: batch jobs are scheduled the moment they are submitted or a node frees.
  cat >"$cluster_dir/slurm.conf" <<EOF
ClusterName=stilts$(basename "$cluster_dir" | tr -dc 'a-z0-9' | tail -c 20)
SlurmctldHost=$host
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster_dir/munge/socket
StateSaveLocation=$cluster_dir/state
SlurmdSpoolDir=$cluster_dir/spool
SlurmctldPidFile=$cluster_dir/slurmctld.pid
SlurmdPidFile=$cluster_dir/slurmd.pid
SlurmctldLogFile=$cluster_dir/slurmctld.log
SlurmdLogFile=$cluster_dir/slurmd.log
PlugStackConfig=$cluster_dir/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MailProg=/bin/true
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
NodeName=$host CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=stilts Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
  : >"$cluster_dir/plugstack.conf"
  export SLURM_CONF=$cluster_dir/slurm.conf

  for _ in $(seq 1 50); do
    [ -S "$cluster_dir/munge/socket" ] && break
    sleep 0.1
  done
  [ -S "$cluster_dir/munge/socket" ] || { cluster_fail "munged made no socket"; return 1; }
  slurmctld -D -i >>"$cluster_dir/slurmctld.log" 2>&1 &
  cluster_pids+=($!)
  cluster_ctld=$!
  slurmd -D >>"$cluster_dir/slurmd.log" 2>&1 &
  cluster_pids+=($!)
  for _ in $(seq 1 300); do
    case "$(sinfo -h -n "$host" -o %T 2>/dev/null)" in
      idle) return 0 ;;
      drain* | down*) cluster_fail "the node is $(sinfo -h -n "$host" -o '%T: %E')"; return 1 ;;
    esac
    local pid
    for pid in "${cluster_pids[@]}"; do
      kill -0 "$pid" 2>/dev/null || { cluster_fail "a daemon (pid $pid) exited"; return 1; }
    done
    sleep 0.1
  done
  cluster_fail "the node did not come up within 30 s"
}

cluster_stop() {
  local pid
  # Jobs still queued or running go first, so that none outlives the cluster.
  # (Without a controller the client commands retry for a minute: ask only a live one.)
  if [ -n "${cluster_ctld:-}" ] && kill -0 "$cluster_ctld" 2>/dev/null; then
    timeout 5 scancel --quiet --full --user="$(id -un)" 2>/dev/null || true
    for _ in $(seq 1 50); do
      [ -z "$(timeout 2 squeue -h -o %i 2>/dev/null)" ] && break
      sleep 0.1
    done
  fi
  # slurmd first, so that no job is left running once the controller is gone.
  for ((i = ${#cluster_pids[@]} - 1; i >= 0; i--)); do
    pid=${cluster_pids[i]}
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  cluster_pids=()
}
